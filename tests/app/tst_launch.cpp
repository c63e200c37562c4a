// The launch sequence and the application's help pages.
#include "app/mainwindow.h"
#include "shell/nav.h"
#include <QMenu>
#include "app/qrapp.h"
#include "app/qrhelp.h"
#include "app_fixture.h"
#include "kit/tnhelp.h"
#include "store/db.h"
#include "store/settings.h"
#include <QRegularExpression>
#include <QTest>

// Qt Test runs these slots in declaration order against the shared DB and Nav, so later slots
// build on state left by earlier ones: the company count checked in the second slot is the one
// sample company made by the first.
class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppFixture::isolate(); }

    void firstLaunchBuildsOneSampleCompany()
    {
        // A leftover project filter is stored before launching so the test can check that the
        // first launch clears it.
        AppSettings::open().setValue("qr.project", "LEFT-OVER");
        // With no company on record, launch builds exactly one sample company, makes it current
        // and signs in a user with the Owner role.
        QrApp::launch();
        DB& db = DB::shared();
        const QList<Rec> companies = db.list("company");
        QCOMPARE(companies.size(), 1);
        QCOMPARE(db.companyID(), companies.first().id);
        QVERIFY(db.user().has_value());
        QCOMPARE(db.role(), QString("Owner"));
        QCOMPARE(Nav::shared().projectID(), QString());
        QCOMPARE(AppSettings::open().value("qr.project").toString(), QString());
        QCOMPARE(Nav::shared().module(), QString("hub"));
    }

    // Starts from the single company the previous slot built: a further launch adds nothing, and a
    // company is built again only once the count has dropped to zero.
    void laterLaunchesAddNoneUntilEveryCompanyIsGone()
    {
        DB& db = DB::shared();
        QrApp::launch();
        QCOMPARE(db.list("company").size(), 1);
        db.remove(db.list("company").first().id);
        QCOMPARE(db.list("company").size(), 0);
        QrApp::launch();
        QCOMPARE(db.list("company").size(), 1);
    }

    void loadSampleCompanyAddsOneEachTime()
    {
        DB& db = DB::shared();
        QrMainWindow w(db, Nav::shared());
        // The sample loader is taken as the Go menu's last action, and its text is checked before
        // it is triggered.
        QAction* load = w.goMenu()->actions().last();
        QCOMPARE(load->text(), QString("Load Sample Company"));
        const int before = int(db.list("company").size());
        // Two rounds show that each trigger adds another company (before + 1, then before + 2),
        // not only the first one.
        for (int i = 1; i <= 2; ++i) {
            // The module and filter are moved off their defaults each round, so the reset to the
            // hub with no filter is seen on every trigger.
            Nav::shared().setModule("contacts");
            Nav::shared().setProjectID("SOME-PROJECT");
            load->trigger();
            const QList<Rec> companies = db.list("company");
            QCOMPARE(int(companies.size()), before + i);
            QCOMPARE(db.companyID(), companies.last().id);  // the newest is current
            QCOMPARE(db.role(), QString("Owner"));
            QCOMPARE(Nav::shared().projectID(), QString());
            QCOMPARE(Nav::shared().module(), QString("hub"));
        }
    }

    void helpListsOwnPagesThenCommonOnes()
    {
        const QList<HelpPage>& pages = TnHelpWindow::pages();
        QCOMPARE(TnHelpWindow::appName(), QString("KOVA Quarrow Zuz"));
        QStringList ids;
        for (const HelpPage& p : pages)
            ids << p.id;
        QStringList expected{"quickstart", "keys", "companies", "printing", "backup"};
        for (const ModuleDef& m : Modules::all())
            expected << m.id;
        // The five fixed pages come first, then one page per module in catalogue order; 42 = 5 +
        // the module count, so this comparison also holds the catalogue at 37 modules.
        QCOMPARE(ids.mid(0, 42), expected);
        // After the module pages come the common pages and nothing else.
        QCOMPARE(ids.size(), 42 + TnCommonHelp::pages("KOVA Quarrow Zuz").size());
        // Index 5 is the first module and index 41 is the last module.
        QCOMPARE(ids.at(5), QString("hub"));
        QCOMPARE(ids.at(41), QString("reports"));
    }

    void modulePagesFollowTheCatalogue()
    {
        auto page = [](const QString& id) { return QrHelp::page(*Modules::get(id)); };
        // QList::value(0) yields an empty string when a block has no values, so a block without
        // values just fails to match.
        auto has = [](const HelpPage& p, HelpBlock::Kind k, const QString& v0) {
            for (const HelpBlock& b : p.blocks)
                if (b.kind == k && b.values.value(0) == v0)
                    return true;
            return false;
        };
        // Returns the second value of the Control block with that label; "<missing>" makes a
        // failed comparison show that no such control exists.
        auto control = [](const HelpPage& p, const QString& label) {
            for (const HelpBlock& b : p.blocks)
                if (b.kind == HelpBlock::Control && b.values.value(0) == label)
                    return b.values.value(1);
            return QString("<missing>");
        };
        const HelpPage hub = page("hub");
        QVERIFY(!has(hub, HelpBlock::Heading, "Fields"));
        QCOMPARE(hub.blocks.last(), HelpBlock::text("Everyone, including subcontractors."));
        QCOMPARE(hub.blocks.size(), 1 + 2 + 2);
        QCOMPARE(page("team").blocks.last(), HelpBlock::text("Owner only."));
        // On module pages, the block that lists who may use the screen comes second to last; the
        // last block is a tip (checked for "cos" below).
        QCOMPARE(page("payapps").blocks.at(page("payapps").blocks.size() - 2),
                 HelpBlock::text("Owner, Project Manager and Accounting, and subcontractors. Subcontractors see every "
                                 "record here, as the others do, and can change them: a role chooses the screens, not "
                                 "the records."));
        QVERIFY(has(page("bids"), HelpBlock::Heading, "Bids"));
        QVERIFY(has(page("estimates"), HelpBlock::Heading, "Line items"));
        QCOMPARE(control(page("equiplogs"), "Equipment"), QString("Choose from your equipment."));
        QCOMPARE(control(page("equiplogs"), "Operator"), QString("Choose from your team."));
        QCOMPARE(control(page("waivers"), "Pay app"), QString("Choose from this project."));
        QStringList kinds;
        // The expected "Type" choices come from the calculation's waiver list, using the second
        // item of each pair, so the help must follow that list.
        for (const auto& k : Calc::waiverKinds())
            kinds << k.second;
        QCOMPARE(control(page("waivers"), "Type"), "One of: " + kinds.join(", ") + ".");

        // The worked example of the change-order page.
        const HelpPage cos = page("cos");
        // A module page opens with its catalogue blurb, word for word.
        QCOMPARE(cos.blocks.first(), HelpBlock::text(Modules::get("cos")->blurb));
        QCOMPARE(control(cos, "Type"), QString("One of: owner, sub."));
        QCOMPARE(control(cos, "Status"), QString("One of: pending, approved, rejected, void."));
        QCOMPARE(control(cos, "Subcontractor (sub COs)"), QString("Choose from your contacts."));
        QCOMPARE(control(cos, "Amount (negative = credit)"), QString("Dollars and cents (type 1234.56 or $1,234.56)."));
        QCOMPARE(cos.blocks.at(cos.blocks.size() - 2), HelpBlock::text("Owner, Project Manager and Accounting."));
        QCOMPARE(cos.blocks.last().kind, HelpBlock::Tip);
    }

    void fixedPagesUseThisPlatformsWords()
    {
        const QList<HelpPage> pages = QrHelp::pages();
        // The first five pages are the fixed ones named above; none may contain the U+2318 key
        // glyph, "Mac" or a ~/Library path.
        for (const HelpPage& p : pages.mid(0, 5))
            for (const HelpBlock& b : p.blocks) {
                const QString t = b.searchText();
                QVERIFY2(!t.contains(QChar(0x2318)) && !t.contains("Mac") && !t.contains("~/Library"), qPrintable(t));
            }
        // Page 4 is "backup"; the first value of its last block must name the application's
        // folder.
        const HelpBlock data = pages.at(4).blocks.last();
        QVERIFY(data.values.first().contains("Quarrow Zuz"));
    }

    // Every page writes keys as the menus show them: "Ctrl+Shift+N", never "Ctrl N" or "Shift+Ctrl+N".
    void keysAreWrittenInOneStyle()
    {
        // Matches "Ctrl " with a space, "Ctrl-", Shift written before Ctrl, or the U+2318 glyph; a
        // match anywhere in the app's pages or the common pages fails and reports the page id.
        const QRegularExpression otherStyle("Ctrl |Ctrl-|Shift\\+Ctrl|\u2318");
        for (const HelpPage& p : QrHelp::pages() + TnCommonHelp::pages("KOVA Quarrow Zuz"))
            for (const HelpBlock& b : p.blocks)
                QVERIFY2(!b.searchText().contains(otherStyle), qPrintable(p.id + ": " + b.searchText()));
    }
};

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
