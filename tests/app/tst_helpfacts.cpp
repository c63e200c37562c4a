// What the help pages say about the screens, checked against the screens themselves on the sample
// company: which screens have Print and PDF buttons, and the plan sheets' tools and buttons.
#include "app/mainwindow.h"
#include "app/qrapp.h"
#include "app/qrhelp.h"
#include "app_fixture.h"
#include "kit/tncontrols.h"
#include "kit/tnkeylist.h"
#include "output/printbutton.h"
#include "records/screen.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

namespace {

// Whether the text names `label` as a whole word ("Mark", not "Markups").
bool names(const QString& text, const QString& label)
{
    return text.contains(QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("(?!\\w)")));
}

QString pageText(const QString& id)
{
    QString text;
    for (const HelpPage& p : QrHelp::pages())
        if (p.id == id)
            for (const HelpBlock& b : p.blocks)
                text += b.searchText() + QLatin1Char('\n');
    return text;
}

template <class T>
QList<T*> shown(const QWidget& in)
{
    QList<T*> out;
    for (T* w : in.findChildren<T*>())
        if (w->isVisibleTo(in.window()))
            out << w;
    return out;
}

// What the screen on show offers of its module: the records it lists and the boxes that take typing.
QPair<qsizetype, int> offered(const QWidget& window)
{
    qsizetype rows = -1;
    if (const QList<TnKeyList*> lists = shown<TnKeyList>(window); !lists.isEmpty())
        rows = lists.first()->rows().size();
    else if (const QList<RecordScreen*> screens = shown<RecordScreen>(window); !screens.isEmpty())
        rows = screens.first()->model()->rowCount();
    int typing = 0;
    for (const QLineEdit* e : shown<QLineEdit>(window))
        typing += e->isEnabled() && !e->isReadOnly();
    return {rows, typing};
}

}  // namespace

class TestHelpFacts : public QObject {
    Q_OBJECT
    QrMainWindow* window_ = nullptr;
    QString project_;

    // Opens a module on the sample's first project with one of its records chosen (one is added
    // when the project has none), so that a record list shows its editor.
    void open(const ModuleDef& m)
    {
        DB& db = DB::shared();
        Nav& nav = Nav::shared();
        nav.setModule(m.id);
        if (!m.kind.isEmpty()) {
            const std::optional<QString> in = m.perProject ? std::optional<QString>(project_) : std::nullopt;
            QList<Rec> recs = db.list(m.kind, in);
            if (recs.isEmpty())
                recs << db.add(m.kind, m.perProject ? project_ : QString(), QString(), {});
            nav.setSelected(m.id, recs.first().id);
        }
        for (int i = 0; i < 3; ++i) {
            AppFixture::settle();
            QTest::qWait(1);
        }
    }

private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
        QrApp::launch();
        const QList<Rec> projects = DB::shared().list("project");
        QVERIFY(!projects.isEmpty());
        project_ = projects.first().id;
        Nav::shared().setProjectID(project_);
        window_ = new QrMainWindow(DB::shared(), Nav::shared());
        window_->resize(1600, 1000);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanupTestCase() { delete window_; }

    // The Quick Start names the screens with Print but no PDF and those with neither; every other
    // screen, a record list with its record chosen, has both.
    void quickStartSaysWhichScreensPrintAndSavePDFs()
    {
        const QString quick = pageText("quickstart");
        for (const ModuleDef& m : Modules::all()) {
            open(m);
            bool pdf = false;
            for (QAbstractButton* b : shown<QAbstractButton>(*window_))
                pdf = pdf || b->text().endsWith(QLatin1String("PDF"));
            const bool print = !shown<PrintButton>(*window_).isEmpty();
            const bool printOnly = QrHelp::printOnly().contains(m.id), neither = QrHelp::noPrint().contains(m.id);
            const QString what = m.id + QStringLiteral(": print %1, pdf %2").arg(print).arg(pdf);
            QVERIFY2(print == !neither, qPrintable(what));
            QVERIFY2(pdf == !(printOnly || neither), qPrintable(what));
            if (printOnly || neither)
                QVERIFY2(quick.contains(m.title), qPrintable(m.title));
        }
    }

    // Roles choose the screens, not the records: a subcontractor meets each money screen offered to
    // them as the owner does, every record of the project with the same boxes to type in, and the
    // help says so (it once promised subcontractors "their own paperwork").
    void subcontractorsSeeTheMoneyScreensAsTheOwnerDoes()
    {
        DB& db = DB::shared();
        const QString owner = db.userID();
        QString sub;
        for (const Rec& u : db.list("user"))
            if (u.s("role") == QLatin1String("Subcontractor"))
                sub = u.id;
        QVERIFY(!sub.isEmpty());
        int checked = 0;
        for (const ModuleDef& m : Modules::all()) {
            if (!m.money || !Roles::offered(m, QStringLiteral("Subcontractor")))
                continue;
            open(m);
            const auto asOwner = offered(*window_);
            db.setUserID(sub);
            open(m);
            const auto asSub = offered(*window_);
            db.setUserID(owner);
            QVERIFY2(asOwner.first > 0, qPrintable(m.id));
            QCOMPARE(asSub, asOwner);
            const QString help = pageText(m.id);
            QVERIFY2(help.contains("Subcontractors see every record here, as the others do, and can change them"),
                     qPrintable(m.id));
            QVERIFY2(!help.contains("their own"), qPrintable(m.id));
            ++checked;
        }
        QCOMPARE(checked, 2);  // Pay Apps and Lien Waivers
        QVERIFY(pageText("companies").contains("each with all of its records, as for the other roles"));
    }

    // The Plan Sheets page names each markup tool and the buttons as the screen labels them.
    void planSheetsPageNamesTheToolbar()
    {
        open(*Modules::get("plans"));
        const QString help = pageText("plans");
        TnSegment* tools = nullptr;
        for (TnSegment* s : shown<TnSegment>(*window_))
            if (s->accessibleName() == QLatin1String("Markup tool"))
                tools = s;
        QVERIFY(tools);
        QCOMPARE(tools->items().size(), 5);
        for (const TnSegment::Item& item : tools->items())
            QVERIFY2(names(help, item.second), qPrintable(item.second));
        QStringList buttons;
        for (QAbstractButton* b : shown<QAbstractButton>(*window_))
            buttons << b->text();
        for (const QString& named : {QStringLiteral("Add Sheets (PDF)…"), QStringLiteral("New Version…"), QStringLiteral("Undo")}) {
            QVERIFY2(buttons.contains(named), qPrintable(named));
            QVERIFY2(names(help, named), qPrintable(named));
        }
    }
};

QTEST_MAIN(TestHelpFacts)
#include "tst_helpfacts.moc"
