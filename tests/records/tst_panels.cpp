// The module panels as widgets, on the shared store in a temporary data folder.
#include "output/printbutton.h"
#include "shell/nav.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "records/badges.h"
#include "records/binding.h"
#include "records/editor.h"
#include "records/inputs.h"
#include "records/panelhost.h"
#include "records/panels_widgets.h"
#include "records_fixture.h"
#include "../output/crafted_files.h"
#include "../output/heic_file.h"
#include "../output/picture_files.h"
#include "../kit/drawn_text.h"
#include "store/amountbounds.h"
#include "store/db.h"
#include "store/modules.h"
#include "store/money.h"
#include <QApplication>
#include <QBuffer>
#include <QtEndian>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Panels;

namespace {

// Reads the record again from the shared store and gives an empty Rec when the id is gone. Tests
// use it to see what a write or a button press actually stored, rather than the copy they got back
// when the record was added.
Rec fresh(const QString& id)
{
    return DB::shared().get(id).value_or(Rec{});
}

// Messages of the warning alerts shown, in place of the modal alert.
QStringList alerts;
// TnAlert::setPresenter installs this in initTestCase, so a warning fills the list instead of
// opening a modal alert. Only the message is kept and the title is dropped. Tests clear the list
// before an action and compare the whole list after it.
void recordAlert(const QString&, const QString& message)
{
    alerts << message;
}

// Keeps the records' order, so one QCOMPARE on two results checks both which records there are and
// the order they come in.
QStringList ids(const QList<Rec>& rs)
{
    QStringList out;
    for (const Rec& r : rs)
        out << r.id;
    return out;
}

// Settles the fixture, flushes the record watcher, then settles again. Change notices reach the
// panels at the flush, and the events their reactions queue run in the second pass, before a test
// reads any widget.
void settle()
{
    RecFixture::settle();
    RecWatch::shared().flush();
    RecFixture::settle();
}

// Converts the Latin-1 id and dereferences the definition found. Callers get a reference they can
// pass straight to RecordPanels and RecordEditor.
const ModuleDef& mod(const char* id)
{
    return *Modules::get(QString::fromLatin1(id));
}

// A window holding panels in a column, as the editor does.
class Host : public QWidget {
public:
    // The layout is owned by the widget and set as its layout. put() relies on layout() returning
    // it.
    Host() { new QVBoxLayout(this); }
    // A null widget is skipped and gives null back. A widget of another type is still added to the
    // column, but the cast returns null, so one QVERIFY catches both a missing panel and an
    // unexpected kind.
    template <class T>
    T* put(QWidget* w)
    {
        if (w)
            layout()->addWidget(w);
        return qobject_cast<T*>(w);
    }
};

// A record's photo strip shown in a window, and its Add Photos… button.
struct ShownPhotoStrip {
    // Declared before strip, so host is built first. Members are initialised in declaration order,
    // and strip's initialiser passes &host as the panel's parent.
    Host host;
    PhotoStrip* strip;
    // Stays null when no child button has the exact "Add Photos…" text. Tests check it with
    // QVERIFY before pressing it.
    QAbstractButton* add = nullptr;
    explicit ShownPhotoStrip(const QString& logId)
        : strip(host.put<PhotoStrip>(RecordPanels::above(mod("dailylogs"), logId, &host)))
    {
        // The strip is shown and settled before its children are searched, so the buttons the
        // panel builds in response to the store exist by then. If several buttons match, the last
        // one wins.
        host.resize(700, 400);
        host.show();
        settle();
        if (strip)
            for (auto* b : strip->findChildren<QAbstractButton*>())
                if (b->text() == QString("Add Photos\u2026")) add = b;
    }
};

// A stand-in for the editor's column: the panel above, the panel below, on the panel colour.
class Column : public QWidget {
public:
    // Width is fixed and margins and spacing are set, so screenshots of the same panels always
    // come out the same width.
    explicit Column(int width)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(14, 14, 14, 14);
        v->setSpacing(9);
        setFixedWidth(width);
        // Auto-fill must be on for the Window colour set below to be painted behind the panels.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, tnTheme().panel);
        setPalette(p);
    }
    void add(QWidget* w)
    {
        // RecordPanels gives null for a module without a panel on that side, so a null widget is
        // ignored rather than added.
        if (w)
            static_cast<QVBoxLayout*>(layout())->addWidget(w);
    }
    void save(const QString& name)
    {
        // The stretch keeps the panels at the top. The size is adjusted before showing and again
        // after settling, because panels that fill themselves from the store on show change their
        // size hint.
        static_cast<QVBoxLayout*>(layout())->addStretch(1);
        adjustSize();
        show();
        settle();
        adjustSize();
        // Pictures go to the folder named by PANELS_SHOTS, or to the temporary folder when it is
        // unset. The save result is not checked, so a failed save fails no test.
        const QString dir = qEnvironmentVariable("PANELS_SHOTS", QDir::tempPath());
        grab().save(dir + "/" + name + ".png");
    }
};

}  // namespace

// One project, created in initTestCase, is shared by every slot. QtTest runs private slots in
// declaration order, and later slots (editorScreenshots, followsTheZoom) read records that earlier
// slots added.
class TestPanels : public QObject {
    Q_OBJECT

    Rec project;

    // Paints the top half in the fill colour and the bottom half in a second colour, so a
    // thumbnail's orientation can be told from its pixels. The path is returned whether or not the
    // save succeeded.
    QString writeImage(const QString& path, QSize size, const char* format)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(70, 130, 180));
        QPainter p(&img);
        p.fillRect(QRect(0, size.height() / 2, size.width(), size.height() / 2), QColor(200, 160, 90));
        p.end();
        img.save(path, format);
        return path;
    }

private slots:
    // The palette and the alert presenter are set before any panel exists, so the first alert a
    // panel raises is already collected. The contract is stored in cents, as money fields store
    // it: 18500000 is $185,000.00.
    void initTestCase()
    {
        TnUI::shared().applyPalette();
        TnAlert::setPresenter(recordAlert);
        RecFixture::freshCompany("Acme Builders");
        project = RecFixture::project("Elm Street Remodel", {{"address", "12 Elm St, Springfield"}, {"number", "1"},
                                                             {"contract", "18500000"}, {"state", "OR"}});
    }

    void adderKeepsItsStateAcrossStoreChanges()
    {
        DB& db = DB::shared();
        // An estimate with a 15 % markup. The totals check below depends on it.
        const Rec est = db.add("estimate", project.id, "", {{"number", "12"}, {"title", "Roof"}, {"markup", "15"}});
        // Each of the two assembly lines has a quantity per unit and a unit cost in cents. The
        // added estimate lines and totals are derived from them.
        const Rec a = db.add("assembly", "", "", {{"name", "4\" slab"}, {"unit", "SF"}});
        db.add("asm_line", "", a.id, {{"description", "Concrete"}, {"qtyPer", "0.0125"}, {"unit", "CY"}, {"unitCost", "16500"}});
        db.add("asm_line", "", a.id, {{"description", "Mesh"}, {"qtyPer", "1.1"}, {"unit", "SF"}, {"unitCost", "45"}});
        Host host;
        // A QPointer turns null if the panel is deleted. The later QCOMPARE against adder
        // therefore fails if a store change rebuilds the panel instead of updating it.
        QPointer<QWidget> w = RecordPanels::above(mod("estimates"), est.id, &host);
        auto* adder = host.put<AssemblyAdder>(w.data());
        QVERIFY(adder);
        host.show();
        settle();
        QVERIFY(adder->row()->isVisible());
        // A new adder starts with quantity 100 and no assembly chosen. Add stays disabled until a
        // choice is made.
        QCOMPARE(adder->quantity(), QString("100"));
        QCOMPARE(adder->qtyField()->text(), QString("100"));
        QCOMPARE(adder->choice()->shownText(), QString("Choose\u2026"));
        QVERIFY(!adder->addButton()->isEnabled());

        adder->choice()->choose(a.id);
        QVERIFY(adder->addButton()->isEnabled());
        QCOMPARE(adder->choice()->shownText(), QString("4\" slab (per SF)"));
        adder->qtyField()->box()->setFocus();
        adder->qtyField()->box()->selectAll();
        // The selection is typed over, so the box reads exactly "240".
        QTest::keyClicks(adder->qtyField()->box(), "240");
        QCOMPARE(adder->quantity(), QString("240"));

        // A store change elsewhere: the same widget, the same choice and quantity.
        db.add("contact", "", "", {{"name", "Someone"}});
        settle();
        QCOMPARE(w.data(), adder);
        QCOMPARE(adder->chosen(), a.id);
        QCOMPARE(adder->qtyField()->text(), QString("240"));

        // Each assembly line becomes an estimate line with the typed quantity times qtyPer: 240 ×
        // 0.0125 = 3.0 and 240 × 1.1 = 264.0.
        QTest::mouseClick(adder->addButton(), Qt::LeftButton);
        settle();
        const QList<Rec> lines = db.list("est_line", std::nullopt, est.id);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].s("qty"), QString("3.0"));
        QCOMPARE(lines[1].s("qty"), QString("264.0"));
        QCOMPARE(adder->chosen(), a.id);  // nothing is reset
        QCOMPARE(adder->qtyField()->text(), QString("240"));

        // The estimate's totals and buttons below the lines.
        auto* totals = host.put<TotalsPanel>(RecordPanels::below(mod("estimates"), est.id, &host));
        QVERIFY(totals);
        settle();
        // The last row is derived from the two lines: 3 × $165.00 = $495.00 and 264 × $0.45 =
        // $118.80 make $613.80. Adding 15 % ($92.07) gives $705.87.
        QCOMPARE(totals->box()->rows().size(), 4);
        QCOMPARE(totals->box()->rows()[1].label, QString("Markup 15%"));
        QCOMPARE(TotalsBox::figureText(totals->box()->rows()[3].figure), QString("$705.87"));
        QVERIFY(totals->proposalButton());
        QVERIFY(totals->printButton());
        QCOMPARE(qobject_cast<PrintButton*>(totals->printButton())->title(), QString("Proposal 12 Roof"));
        // A title change reaches the existing print button's title without the panel being
        // rebuilt.
        recBinding(est.id, "title").write("Roof and gutters");
        settle();
        QCOMPARE(qobject_cast<PrintButton*>(totals->printButton())->title(), QString("Proposal 12 Roof and gutters"));
        QCOMPARE(totals->budgetButton()->toolTip(),
                 QString("Replaces the project budget and schedule of values with this estimate and sets the "
                         "contract amount"));

        // "Use as Project Budget": the budget of the estimate's project, then the budget screen.
        Nav::shared().setProjectID(QString());
        Nav::shared().setModule("estimates");
        QTest::mouseClick(totals->budgetButton(), Qt::LeftButton);
        // The contract becomes the estimate total in cents, 70587 for $705.87.
        QCOMPARE(fresh(project.id).s("contract"), QString("70587"));
        QCOMPARE(Nav::shared().projectID(), project.id);
        QCOMPARE(Nav::shared().module(), QString("budget"));
        QVERIFY(alerts.isEmpty());
        // Once an application bills the schedule of values, it stays and the button says so.
        const Rec app = db.add("pay_app", project.id, "", {{"number", "1"}, {"status", "paid"}});
        db.setPayLine(app, db.list("sov_line", project.id).value(0).id, 1000, std::nullopt);
        const QStringList billedSov = ids(db.list("sov_line", project.id));
        QTest::mouseClick(totals->budgetButton(), Qt::LeftButton);
        QCOMPARE(ids(db.list("sov_line", project.id)), billedSov);
        QCOMPARE(alerts, QStringList{"The schedule of values was kept because pay applications already bill against "
                                     "it. Adjust it in Pay Apps > Schedule of Values."});
        // The alert, the pay application and the contract amount are put back, so later slots see
        // the project as initTestCase made it.
        alerts.clear();
        db.remove(app.id);
        Rec p = fresh(project.id);
        p.f["contract"] = "18500000";
        db.save(p);
    }

    // The adder's quantity is read as every number box reads one, and a quantity that would make
    // a line more than a line holds is refused in its box with the lines' own message; Add waits
    // until it is mended. (1e20 once came in as 92,233,720,368,547,760; 1e9 as a line "Too large".)
    void adderRefusesQuantitiesTooLarge()
    {
        DB& db = DB::shared();
        const Rec est = db.add("estimate", project.id, "", {});
        const Rec a = db.add("assembly", "", "", {{"name", "Footing"}, {"unit", "LF"}});
        // The unit cost is 100000000000 cents per LF, so a quantity of 1000000000 already makes a
        // line too large while 9,999,999 does not.
        db.add("asm_line", "", a.id, {{"description", "Forms"}, {"qtyPer", "1"}, {"unitCost", "100000000000"}});
        const Rec costly = db.add("assembly", "", "", {{"name", "Costly"}, {"unit", "EA"}});
        db.add("asm_line", "", costly.id, {{"qtyPer", "1"}, {"unitCost", "999999999999999999"}});
        Host host;
        auto* adder = host.put<AssemblyAdder>(RecordPanels::above(mod("estimates"), est.id, &host));
        QVERIFY(adder);
        host.show();
        settle();
        adder->choice()->choose(a.id);
        NumberField* qty = adder->qtyField();
        // Focus and select-all before each entry make every case replace the whole box. Focus
        // stays in the box between cases, so the kept value remains the 100 the editing began
        // with.
        auto typeOver = [qty](const QString& text) {
            qty->box()->setFocus();
            qty->box()->selectAll();
            QTest::keyClicks(qty->box(), text);
        };
        // An exponent and a comma used as a point are refused as no number before any size check.
        // The two long quantities read but give a line too large. The grouped 9,999,999 is taken.
        const struct {
            QString typed;
            std::optional<QString> problem;
        } cases[] = {
            {"1e9", NumberField::notANumber()},
            {"1,00", NumberField::notANumber()},
            {"1000000000", Calc::lineTooLarge()},
            {"100000000000000000000", Calc::lineTooLarge()},
            {"9,999,999", std::nullopt},
        };
        for (const auto& c : cases) {
            typeOver(c.typed);
            QCOMPARE(qty->error().has_value(), c.problem.has_value());
            if (c.problem) {
                QCOMPARE(*qty->error(), *c.problem + " Kept 100.");
                QCOMPARE(adder->quantity(), QString("100"));
            }
            // Add is enabled only while the box holds no error message.
            QCOMPARE(adder->addButton()->isEnabled(), !c.problem);
        }
        QCOMPARE(adder->quantity(), QString("9999999"));
        QTest::mouseClick(adder->addButton(), Qt::LeftButton);
        settle();
        QCOMPARE(db.list("est_line", std::nullopt, est.id).value(0).s("qty"), QString("9999999.0"));
        // Chosen afresh, an assembly weighs the quantity in the box again.
        adder->choice()->setFocus();
        adder->choice()->choose(costly.id);
        QCOMPARE(*qty->error(), Calc::lineTooLarge() + " Kept 9999999.");
        QVERIFY(!adder->addButton()->isEnabled());
        // Clicking the disabled Add button adds nothing, so the estimate still has its single
        // line.
        QTest::mouseClick(adder->addButton(), Qt::LeftButton);
        settle();
        QCOMPARE(db.list("est_line", std::nullopt, est.id).size(), 1);
        typeOver("1");
        QVERIFY(!qty->error());
        QVERIFY(adder->addButton()->isEnabled());
    }

    // Removes every assembly in the store, so later slots that need one add their own
    // (estimateScreenshot does). The adder is visible at first only because earlier slots left
    // assemblies behind.
    void noAssembliesNoAdderRow()
    {
        // Every assembly gone: the adder shows nothing but stays the same widget.
        DB& db = DB::shared();
        const Rec est = db.add("estimate", project.id, "", {});
        Host host;
        auto* adder = host.put<AssemblyAdder>(RecordPanels::above(mod("estimates"), est.id, &host));
        QVERIFY(adder);
        host.show();
        settle();
        QVERIFY(adder->isVisible());
        const QList<Rec> assemblies = db.list("assembly");
        QStringList gone;
        for (const Rec& a : assemblies) {
            gone << a.id;
            db.remove(a.id);
        }
        settle();
        QVERIFY(!adder->isVisible());
    }

    void changeOrderButtonsKeepANewTitle()
    {
        DB& db = DB::shared();
        const Rec co = db.add("co", project.id, "",
                              {{"number", "4"}, {"title", "Extra footings"}, {"kind", "owner"}, {"status", "pending"},
                               {"markup", "10"}});
        db.add("co_line", project.id, co.id, {{"description", "Footings"}, {"amount", "420000"}});
        Host host;
        auto* panel = host.put<TotalsPanel>(RecordPanels::below(mod("cos"), co.id, &host));
        QVERIFY(panel);
        host.show();
        settle();
        // Four status buttons in a fixed order. The one matching the record's status, pending
        // here, is the prominent one.
        QCOMPARE(panel->statusButtons().size(), 4);
        QStringList labels;
        for (auto* b : panel->statusButtons())
            labels << b->text();
        QCOMPARE(labels, (QStringList{"Approved", "Pending", "Rejected", "Void"}));
        QVERIFY(panel->statusButtons()[1]->prominent());
        QVERIFY(!panel->statusButtons()[0]->prominent());
        QVERIFY(panel->caption()->text().startsWith("Approving an owner change order"));

        // The title is edited through its field, then "Approved" is pressed.
        recBinding(co.id, "title").write("Extra footings at grid C");
        QTest::mouseClick(panel->statusButtons()[0], Qt::LeftButton);
        settle();
        QCOMPARE(fresh(co.id).s("title"), QString("Extra footings at grid C"));
        QCOMPARE(fresh(co.id).s("status"), QString("approved"));
        QVERIFY(panel->statusButtons()[0]->prominent());
        QVERIFY(!panel->statusButtons()[1]->prominent());
        // The last row is the line amount plus markup: $4,200.00 plus 10 % ($420.00) is $4,620.00.
        QCOMPARE(TotalsBox::figureText(panel->box()->rows().last().figure), QString("$4,620.00"));

        // The caption follows the kind field. Kind is set back to owner and a second line is added
        // only for the screenshot below.
        recBinding(co.id, "kind").write("sub");
        settle();
        QCOMPARE(panel->caption()->text(), QString("Approved sub change orders change the cost budget of their cost codes."));
        recBinding(co.id, "kind").write("owner");
        db.add("co_line", project.id, co.id, {{"description", "Rebar"}, {"amount", "85000"}});
        settle();

        Column shot(780);
        shot.add(RecordPanels::below(mod("cos"), co.id, &shot));
        shot.save("panels-change-order");
    }

    void waiverWordingFollowsTheRecord()
    {
        DB& db = DB::shared();
        // The amount in cents, 1234500, is what the wording shows as $12,345.00.
        const Rec w = db.add("waiver", project.id, "",
                             {{"kind", "conditional_progress"}, {"amount", "1234500"}, {"customer", "Oak Holdings"},
                              {"through", "2024-03-31"}, {"state", "OR"}});
        Host host;
        auto* panel = host.put<WaiverPanel>(RecordPanels::above(mod("waivers"), w.id, &host));
        QVERIFY(panel);
        host.show();
        settle();
        QVERIFY(!panel->notice()->isVisible());
        QVERIFY(panel->wording()->text().startsWith(
            "Upon receipt by the undersigned of a payment in the sum of $12,345.00 from Oak Holdings, "));
        // The state is written with spaces and in lower case, yet the notice names CA. The panel
        // therefore matches the state after trimming and case folding.
        recBinding(w.id, "state").write(" ca ");
        recBinding(w.id, "kind").write("unconditional_final");
        settle();
        QVERIFY(panel->notice()->isVisible());
        QVERIFY(panel->notice()->text().startsWith("CA requires a statutory lien-waiver form."));
        QVERIFY(panel->wording()->text().contains("paid in full for all work."));

        Column shot(440);
        shot.add(RecordPanels::above(mod("waivers"), w.id, &shot));
        shot.save("panels-lien-waiver");

        // Removing the record hides the panel, which stays alive in the host.
        db.remove(w.id);
        settle();
        QVERIFY(!panel->isVisible());
    }

    void bidLevelingAndAward()
    {
        DB& db = DB::shared();
        const Rec pkg = db.add("bid_package", project.id, "", {{"title", "Framing"}, {"status", "Leveling"}});
        const Rec c1 = db.add("contact", "", "", {{"name", "Ace Framing"}});
        const Rec c2 = db.add("contact", "", "", {{"name", "Best Walls"}});
        const Rec c3 = db.add("contact", "", "", {{"name", "City Carpentry"}});
        Host host;
        auto* panel = host.put<BidLeveling>(RecordPanels::below(mod("bids"), pkg.id, &host));
        QVERIFY(panel);
        host.show();
        settle();
        QCOMPARE(panel->rows().size(), 0);
        QVERIFY(!panel->spread()->isVisible());

        // Bids are ranked by base plus plugs, not by base: Ace $10,500.00, Best $10,800.00
        // (+$300.00), City $12,000.00 (+$1,500.00), even though Best has the lowest base.
        db.add("bid", project.id, pkg.id, {{"bidder", c1.id}, {"base", "1000000"}, {"plugs", "50000"}});
        const Rec second = db.add("bid", project.id, pkg.id, {{"bidder", c2.id}, {"base", "980000"}, {"plugs", "100000"}});
        db.add("bid", project.id, pkg.id, {{"bidder", c3.id}, {"base", "1200000"}, {"plugs", "0"}});
        settle();
        QCOMPARE(panel->rows().size(), 3);
        QCOMPARE(panel->rows()[0].rank->text(), QString("1."));
        QCOMPARE(panel->rows()[0].bidder->text(), QString("Ace Framing"));
        QCOMPARE(panel->rows()[0].total->text(), QString("$10,500.00"));
        QVERIFY(!panel->rows()[0].diff->isVisible());
        QCOMPARE(panel->rows()[1].diff->text(), QString("+$300.00"));
        QCOMPARE(panel->rows()[2].diff->text(), QString("+$1,500.00"));
        QCOMPARE(panel->spread()->text(), QString("Spread between low and high: $1,500.00"));

        // Purchase orders are counted before the award, so exactly one new one must appear after
        // it.
        const qsizetype pos = db.list("po", project.id).size();
        QTest::mouseClick(panel->rows()[1].award, Qt::LeftButton);
        settle();
        QCOMPARE(db.list("po", project.id).size(), pos + 1);
        QCOMPARE(fresh(second.id).s("status"), QString("awarded"));
        QCOMPARE(fresh(pkg.id).s("status"), QString("Awarded"));
        // Only the awarded row shows its pill. The rows keep their rank order after the award.
        QVERIFY(!panel->rows()[0].pill->isVisible());
        QVERIFY(panel->rows()[1].pill->isVisible());
        QCOMPARE(panel->rows()[1].bidder->text(), QString("Best Walls"));

        Column shot(780);
        shot.add(RecordPanels::below(mod("bids"), pkg.id, &shot));
        shot.save("panels-bid-leveling");
    }

    void figurePanels()
    {
        DB& db = DB::shared();
        // 07:00 to 15:30 is 8.5 h, less a 30-minute break is 8.00 h. At 4500 cents an hour that is
        // $360.00.
        const Rec card = db.add("timecard", project.id, "", {{"in", "07:00"}, {"out", "15:30"}, {"break", "30"}, {"rate", "4500"}});
        Host host;
        auto* tc = host.put<TimecardPanel>(RecordPanels::above(mod("timecards"), card.id, &host));
        QVERIFY(tc);
        host.show();
        settle();
        QCOMPARE(TotalsBox::figureText(tc->box()->rows()[0].figure), QString("8.00 h"));
        QCOMPARE(TotalsBox::figureText(tc->box()->rows()[1].figure), QString("$360.00"));

        // A logged 1,250 of the 2,000 CY bid is 62.5 % earned. The second log brings it to 2,050,
        // 50 CY over, and shows the overrun notice.
        const Rec item = db.add("unit_item", project.id, "", {{"bidQty", "2000"}, {"unitPrice", "1250"}, {"unit", "CY"}});
        db.add("qty_log", project.id, "", {{"item", item.id}, {"qty", "1250"}});
        auto* ui = host.put<UnitItemPanel>(RecordPanels::above(mod("unititems"), item.id, &host));
        QVERIFY(ui);
        settle();
        QCOMPARE(ui->box()->rows()[1].label, QString("Earned to date (1,250 CY, 62.5%)"));
        QVERIFY(!ui->notice()->isVisible());
        db.add("qty_log", project.id, "", {{"item", item.id}, {"qty", "800"}});
        settle();
        QVERIFY(ui->notice()->isVisible());
        QCOMPARE(ui->notice()->text(), QString("Quantity overrun: 50 CY over the bid quantity."));

        // The expiry date is relative to today, so the notice says three days whatever day the
        // test runs. Moving it 90 days ahead hides the notice.
        const Rec cert = db.add("compliance", "", "", {{"expires", QDate::currentDate().addDays(-3).toString("yyyy-MM-dd")}});
        auto* cn = host.put<ComplianceNotice>(RecordPanels::above(mod("compliance"), cert.id, &host));
        QVERIFY(cn);
        settle();
        QVERIFY(cn->notice()->isVisible());
        QVERIFY(cn->notice()->text().startsWith("Expired 3 day(s) ago."));
        recBinding(cert.id, "expires").write(QDate::currentDate().addDays(90).toString("yyyy-MM-dd"));
        settle();
        QVERIFY(!cn->notice()->isVisible());

        auto* ps = host.put<ProjectSummary>(RecordPanels::above(mod("projects"), project.id, &host));
        QVERIFY(ps);
        settle();
        QCOMPARE(ps->box()->rows().first().label, QString("Original contract"));
        // The module is set to something else first, so the assertion proves the hub button both
        // switches the module and selects the project.
        Nav::shared().setModule("projects");
        QTest::mouseClick(ps->hubButton(), Qt::LeftButton);
        QCOMPARE(Nav::shared().module(), QString("hub"));
        QCOMPARE(Nav::shared().projectID(), project.id);

        // Modules without a panel, and records that are not stored.
        QVERIFY(!RecordPanels::above(mod("contacts"), card.id, &host));
        QVERIFY(!RecordPanels::below(mod("dailylogs"), card.id, &host));
        auto* none = RecordPanels::below(mod("invoices"), "NO-SUCH-ID", &host);
        settle();
        QVERIFY(none && !none->isVisible());
    }

    // A totals box shows every amount whole, right of its label, at 100 % and 200 %: a longer
    // amount widens the box in its layout, also when the number of rows stays the same.
    void totalsShowEveryAmountWhole()
    {
        // Each amount is checked at 100 % and 200 % zoom. The zoom is put back to 1.0 after the
        // loop so later slots measure at normal size.
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            QWidget host;
            auto* col = new QVBoxLayout(&host);
            auto* row = new QHBoxLayout;
            // The box starts with small amounts, so a longer amount later must make the existing
            // box grow in its layout.
            auto* box = new TotalsBox({{"Subtotal", qint64(100)}, {"Amount due", qint64(100)}});
            row->addWidget(box);
            row->addStretch(1);
            col->addLayout(row);
            host.show();
            settle();
            for (qint64 v : figureAmounts()) {
                // The withheld amount negated as the system negates an amount: held at the range's
                // bound, since the smallest amount has no opposite.
                box->setRows({{"Subtotal", v}, {"Retainage withheld", Cents::sub(0, v)}, {"Amount due", v}});
                settle();
                // The text runs the box actually drew are recorded. Each amount must start at or
                // right of its label's end and end within 12 × zoom pixels of the box's right
                // edge, with half a pixel of rounding allowed.
                const QList<DrawnText> runs = TextRecorder::of(box);
                for (const TotalsBox::Row& r : box->rows()) {
                    const QString text = TotalsBox::figureText(r.figure);
                    const auto label = TextRecorder::find(runs, r.label);
                    const auto amount = TextRecorder::find(runs, text);
                    QVERIFY2(label && amount && amount->left >= label->right && amount->right <= box->width() - 12 * z + 0.5,
                             qPrintable(QString("%1 at %2 in %3").arg(text).arg(z).arg(box->width())));
                }
            }
        }
        TnUI::shared().setZoom(1.0);
    }

    // Thumbnails read what printouts read: a phone's HEIC photo and a picture many times larger
    // than the screen (read scaled); the picker offers every such kind.
    void thumbnailsOfWhatPrintsRead()
    {
        QTemporaryDir dir;
        // The box is 4:3, matching both source pictures, and each thumbnail is expected at exactly
        // that size.
        const QSize box(120, 90);
        const QString heic = dir.path() + "/IMG_4021.heic";
        QVERIFY(writeHeic(heic, 640, 480));
        {
            // 12000 x 9000 pixels, grey (the smallest to make): a camera's panorama.
            QImage big(12000, 9000, QImage::Format_Grayscale8);
            // A grey image at JPEG quality 50 keeps the file small while its pixel size stays
            // large, so the reader has to scale it when reading.
            big.fill(128);
            QVERIFY(big.save(dir.path() + "/big.jpg", "JPEG", 50));
        }
        for (const QString& path : {heic, dir.path() + "/big.jpg"}) {
            const QImage t = readThumbnail(path, box);
            QVERIFY2(t.size() == box, qPrintable(path));
        }
        const QImage t = readThumbnail(heic, box);
        QVERIFY(t.pixelColor(60, 10).blue() > t.pixelColor(60, 80).blue());  // upright: blue above
        // Both letter cases of the HEIC extension are checked, because the picker's filter is
        // matched against these exact patterns.
        for (const char* kind : {"*.heic", "*.HEIC", "*.heif", "*.jpg", "*.png"})
            QVERIFY2(PhotoStrip::filter().contains(kind), kind);
    }

    void thumbnailsOfBadInput()
    {
        QTemporaryDir dir;
        const QSize box(120, 90);
        const QString good = writeImage(dir.path() + "/site.png", QSize(800, 600), "PNG");
        QImage t = readThumbnail(good, box);
        QCOMPARE(t.size(), box);
        // A missing file and a .jpg whose contents are no picture both give a null image rather
        // than an error.
        QVERIFY(readThumbnail(dir.path() + "/missing.jpg", box).isNull());

        QFile corrupt(dir.path() + "/corrupt.jpg");
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write(QByteArray("\xFF\xD8\xFF\xE0garbage that is no image at all", 36));
        corrupt.close();
        QVERIFY(readThumbnail(corrupt.fileName(), box).isNull());

        // A truncated image, one with a wrong checksum, one of 0 x 0 pixels: no thumbnail, no crash
        // (adding them as photos is refused: addPhotosRefusesPicturesThatDoNotRead).
        for (const QString& broken : writeBrokenPngs(dir.path()))
            QVERIFY2(readThumbnail(broken, box).isNull(), qPrintable(broken));

        // A tiny file declaring an enormous image: refused before decoding, at once.
        QByteArray bomb = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
        bomb += QByteArray::fromHex("000186A0000186A0080200000000000000");  // 100000 x 100000
        QFile big(dir.path() + "/bomb.png");
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(bomb);
        big.close();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(readThumbnail(big.fileName(), box).isNull());
        // Both the decode-time limit and the second entry point, thumbnail(), are checked for the
        // same file.
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(thumbnail(big.fileName(), box).isNull());
    }

    void photoStrip()
    {
        DB& db = DB::shared();
        QTemporaryDir outside;
        const QString a = writeImage(outside.path() + "/IMG_0042.jpg", QSize(640, 480), "JPG");
        const QString b = writeImage(outside.path() + "/roof.png", QSize(300, 400), "PNG");
        QFile bad(outside.path() + "/broken.jpg");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("this is no jpeg");
        bad.close();

        // Photos attach to a daily log record. The strip above that log is the panel under test.
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-14"}, {"work", "Framing"}});
        Host host;
        auto* strip = host.put<PhotoStrip>(RecordPanels::above(mod("dailylogs"), log.id, &host));
        QVERIFY(strip);
        host.resize(700, 400);
        host.show();
        settle();
        QCOMPARE(strip->heading()->caption(), QString("Photos (none)"));
        QCOMPARE(strip->tiles().size(), 0);

        QStringList refused;
        // addPhotos returns the number added and appends each refused file's name with its reason.
        // The broken file leaves neither a record nor a stored copy.
        QCOMPARE(Panels::addPhotos(db, log.id, {a, b, bad.fileName()}, &refused), 2);
        QCOMPARE(refused, QStringList{"broken.jpg (not a picture)"});  // no photo: nothing of it kept
        settle();
        QCOMPARE(strip->heading()->caption(), QString("Photos (2)"));
        const QList<PhotoTile*> tiles = strip->tiles();
        QCOMPARE(tiles.size(), 2);
        // The thumbnails come in as they are read, off the window's thread.
        QTRY_VERIFY(tiles[0]->hasThumbnail());
        QTRY_VERIFY(tiles[1]->hasThumbnail());
        // The caption defaults to the file name without its extension.
        QCOMPARE(tiles[0]->caption()->text(), QString("IMG_0042"));
        QCOMPARE(tiles[1]->caption()->text(), QString("roof"));

        // A stored file removed outside: the tile stays, without a thumbnail.
        const QList<Rec> photos = db.list("photo", std::nullopt, log.id);
        // fileURL resolves the path of the stored copy. Deleting it and then changing an unrelated
        // record makes the strip refresh without that thumbnail.
        const QString storedB = db.fileURL(photos[1].s("file"), photos[1].company);
        QVERIFY(QFile::remove(storedB));
        db.add("contact", "", "", {{"name", "poke"}});
        settle();
        QCOMPARE(strip->tiles().size(), 2);
        QVERIFY(!strip->tiles()[1]->hasThumbnail());

        // Typing a caption stores it; a store change meanwhile keeps the text being typed.
        PhotoTile* first = strip->tiles()[0];
        first->caption()->setFocus();
        first->caption()->selectAll();
        // The caption is checked right after typing, with no settle, so each keystroke is stored
        // as it is typed. The settle that follows must keep the same tile and its text.
        QTest::keyClicks(first->caption(), "North wall");
        QCOMPARE(fresh(photos[0].id).s("caption"), QString("North wall"));
        settle();
        QCOMPARE(strip->tiles()[0], first);
        QCOMPARE(first->caption()->text(), QString("North wall"));

        // Trash removes the record and its stored file; the original stays.
        const QString storedA = db.fileURL(photos[0].s("file"), photos[0].company);
        QVERIFY(QFileInfo::exists(storedA));
        // The trash control is clicked as a widget. It removes the record and the copy in the data
        // folder, while the source file a stays.
        QTest::mouseClick(static_cast<QWidget*>(first->trash()), Qt::LeftButton);
        settle();
        QVERIFY(!db.get(photos[0].id));
        QVERIFY(!QFileInfo::exists(storedA));
        QVERIFY(QFileInfo::exists(a));
        QCOMPARE(strip->heading()->caption(), QString("Photos (1)"));
        QCOMPARE(strip->tiles().size(), 1);

        // a is added again so the screenshot below has a thumbnail to show.
        Panels::addPhotos(db, log.id, {a});
        settle();
        QTRY_VERIFY(strip->tiles().last()->hasThumbnail());  // read and kept for the picture below
        Column shot(440);
        shot.add(RecordPanels::above(mod("dailylogs"), log.id, &shot));
        shot.save("panels-photos");
    }

    // Add Photos… pressed by keys, a good picture chosen with three PNG files whose header reads but
    // whose picture does not (cut short, a wrong checksum, 0 x 0 pixels): the good one is added; the
    // others are named in one message with why, and nothing of them is kept: no copy in the data
    // folder, no record. They were stored and shown as blank tiles.
    void addPhotosRefusesPicturesThatDoNotRead()
    {
        DB& db = DB::shared();
        QTemporaryDir outside;
        // One good PNG plus the three broken ones from writeBrokenPngs, hence four files.
        const QStringList files = QStringList{writeImage(outside.path() + "/site.png", QSize(640, 480), "PNG")}
                                  << writeBrokenPngs(outside.path());
        QCOMPARE(files.size(), 4);
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-15"}, {"work", "Pour"}});
        ShownPhotoStrip shown(log.id);
        PhotoStrip* strip = shown.strip;
        // The data folder is found from the path fileURL gives for any name. Files are counted
        // before the press so that exactly one new copy can be required.
        const QString folder = QFileInfo(db.fileURL("probe", log.company)).absolutePath();
        const qsizetype stored = QDir(folder).entryList(QDir::Files).size();
        // ScopedAnswers stands in for the file dialog until it goes out of scope: openFiles
        // returns the prepared list instead of asking the user.
        TnSystem::ScopedAnswers answers;
        answers->openFiles = [&](const QString&, const QString&) { return files; };
        alerts.clear();
        QVERIFY(shown.add);
        shown.add->setFocus();
        // Space on the focused button presses it, so the path a keyboard user takes is the one
        // tested.
        QTest::keyClick(shown.add, Qt::Key_Space);
        settle();
        QCOMPARE(alerts, QStringList{"Not added: cut.png (damaged or incomplete), checksum.png (damaged or "
                                     "incomplete), nothing.png (damaged or incomplete)"});
        QCOMPARE(db.list("photo", std::nullopt, log.id).size(), 1);
        // One more file in the data folder means the refused pictures were never copied there.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), stored + 1);
        QCOMPARE(strip->tiles().size(), 1);
        QVERIFY(strip->tiles()[0]->hasThumbnail());
        QCOMPARE(strip->tiles()[0]->caption()->text(), QString("site"));
    }

    // Files chosen at once (a PNG cut after its header, one whose data checksum is wrong, one of
    // 0 x 0 pixels, a text file named photo.jpg, a good JPEG, and a TIFF of 138 bytes declaring
    // 30000 x 3000 pixels of 60000 samples), chosen again and again in other orders: each time the
    // JPEG is added and every other file is named, in the order chosen, with why, at once (the TIFF
    // held the window 10 to 20 s and took 1.8 GB).
    void addPhotosNamesEveryChosenFileItDoesNotAdd()
    {
        DB& db = DB::shared();
        QTemporaryDir outside;
        const QString good = writeImage(outside.path() + "/site.jpg", QSize(640, 480), "JPG");
        // A valid PNG built in memory supplies both the header-only copy and the copy with one
        // wrong checksum.
        QByteArray png;
        {
            QImage img(300, 200, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && img.save(&buffer, "PNG"));
        }
        QByteArray crc = png;
        // A PNG chunk's length is the four big-endian bytes before its type, and its data follows
        // the four type bytes. So data + 4 + length is the first byte of the IDAT checksum, and
        // flipping its low bit leaves the picture data intact.
        const qsizetype data = crc.indexOf("IDAT"), length = qFromBigEndian<quint32>(crc.constData() + data - 4);
        crc[data + 4 + length] = char(crc[data + 4 + length] ^ 1);  // the checksum alone is wrong
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(outside.path() + "/" + name);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName() : QString();
        };
        // write returns an empty string when a file cannot be fully written. The check after the
        // list makes that a failure rather than a missing entry.
        const QStringList files{write("header.png", png.left(33)), write("crc.png", crc),
                                writeBrokenPngs(outside.path()).value(2), write("photo.jpg", "site notes, no picture\n"), good,
                                write("scan.tif", craftedTiff({tiffLong(256, 30000), tiffLong(257, 3000), tiffShort(258, 8),
                                                               tiffShort(259, 1), tiffShort(262, 1), tiffLong(273, 0),
                                                               tiffShort(277, 60000), tiffLong(278, 3000), tiffLong(279, 4)}))};
        QVERIFY(!files.contains(QString()));
        QCOMPARE(QFileInfo(files[2]).fileName(), QString("nothing.png"));
        // The good site.jpg is absent from the map, so it is never named in the alert and is the
        // only file added each time.
        const QMap<QString, QString> why{{"header.png", "damaged or incomplete"}, {"crc.png", "damaged or incomplete"},
                                         {"nothing.png", "damaged or incomplete"}, {"photo.jpg", "not a picture"},
                                         {"scan.tif", "damaged or incomplete"}};
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-16"}, {"work", "Forms"}});
        ShownPhotoStrip shown(log.id);
        QAbstractButton* add = shown.add;
        QVERIFY(add);
        // With six files, picks 0 to 11 rotate by pick % 6 and reverse on odd picks. Even picks
        // give forward rotations 0, 2 and 4, odd picks give reversed rotations 1, 3 and 5, and
        // each ordering comes twice.
        for (int pick = 0; pick < 12; ++pick) {
            QStringList chosen = files;
            std::rotate(chosen.begin(), chosen.begin() + pick % chosen.size(), chosen.end());
            if (pick % 2) std::reverse(chosen.begin(), chosen.end());
            QStringList named;
            // The expected names follow the order chosen, so the alert must list the refused files
            // in the order the dialog returned them.
            for (const QString& f : std::as_const(chosen))
                if (const QString name = QFileInfo(f).fileName(); why.contains(name)) named << name + " (" + why[name] + ")";
            TnSystem::ScopedAnswers answers;
            answers->openFiles = [&](const QString&, const QString&) { return chosen; };
            alerts.clear();
            add->setFocus();
            QElapsedTimer pressed;
            pressed.start();
            QTest::keyClick(add, Qt::Key_Space);
            // The elapsed time is read straight after the press, before settle, so it measures how
            // long the press held the window.
            QVERIFY2(pressed.elapsed() < 2000, qPrintable(QString::number(pressed.elapsed()) + " ms"));
            settle();
            QCOMPARE(alerts, QStringList{"Not added: " + named.join(", ")});
            const QList<Rec> photos = db.list("photo", std::nullopt, log.id);
            // Each press adds the good JPEG once more, so after pick n the log holds n + 1 photos.
            QCOMPARE(photos.size(), pick + 1);
            QCOMPARE(photos.last().s("caption"), QString("site"));
        }
    }

    // An assembly is added here, since noAssembliesNoAdderRow removed them all. The one estimate
    // line of 1 × 250000 cents gives the below panel something to total.
    void estimateScreenshot()
    {
        DB& db = DB::shared();
        const Rec est = db.add("estimate", project.id, "", {{"number", "14"}, {"title", "Kitchen"}, {"markup", "15"}, {"tax", "7.25"}});
        const Rec a = db.add("assembly", "", "", {{"name", "Interior wall"}, {"unit", "LF"}});
        db.add("asm_line", "", a.id, {{"description", "Studs"}, {"qtyPer", "0.75"}, {"unit", "EA"}, {"unitCost", "649"}});
        db.add("est_line", project.id, est.id, {{"description", "Demolition"}, {"qty", "1"}, {"unitCost", "250000"}});
        Column shot(780);
        shot.add(RecordPanels::above(mod("estimates"), est.id, &shot));
        shot.add(RecordPanels::below(mod("estimates"), est.id, &shot));
        shot.save("panels-estimate");
    }

    // The panels inside the real editor panel, for looking at.
    void editorScreenshots()
    {
        // Screenshots reuse the estimate, change order and bid package left by earlier slots. The
        // QVERIFYs fail early if a slot that adds them has not run.
        DB& db = DB::shared();
        const QString dir = qEnvironmentVariable("PANELS_SHOTS", QDir::tempPath());
        // A new editor is built on the stack for each shot and destroyed when the lambda returns.
        // It is sized to the width RecordEditor reports for the module.
        auto shoot = [&](const char* module, const QString& id, const QString& name, int height) {
            RecordEditor ed(mod(module), id);
            ed.resize(int(RecordEditor::widthFor(mod(module))), height);
            ed.show();
            settle();
            QVERIFY(ed.grab().save(dir + "/" + name + ".png"));
        };
        const QList<Rec> ests = db.list("estimate", project.id);
        QVERIFY(!ests.isEmpty());
        shoot("estimates", ests.last().id, "editor-estimate", 900);
        const QList<Rec> cos = db.list("co", project.id);
        QVERIFY(!cos.isEmpty());
        shoot("cos", cos.first().id, "editor-change-order", 900);
        const QList<Rec> pkgs = db.list("bid_package", project.id);
        QVERIFY(!pkgs.isEmpty());
        shoot("bids", pkgs.first().id, "editor-bids", 900);
        const Rec w = db.add("waiver", project.id, "",
                             {{"kind", "conditional_progress"}, {"amount", "4250000"}, {"customer", "Oak Holdings"},
                              {"through", "2026-11-30"}, {"state", "TX"}, {"claimant", "Acme Builders"}});
        shoot("waivers", w.id, "editor-waiver", 1000);
    }

    // At 150 % the panels follow the zoom in place: the thumbnails grow, the widgets stay.
    void followsTheZoom()
    {
        // Uses the first daily log and bid package left by earlier slots. The window is 780 × 1.5
        // wide so the panels fit at 150 %.
        DB& db = DB::shared();
        const QList<Rec> logs = db.list("daily_log", project.id);
        QVERIFY(!logs.isEmpty());
        Host host;
        auto* strip = host.put<PhotoStrip>(RecordPanels::above(mod("dailylogs"), logs.first().id, &host));
        const QList<Rec> pkgs = db.list("bid_package", project.id);
        auto* bids = host.put<BidLeveling>(RecordPanels::below(mod("bids"), pkgs.first().id, &host));
        host.resize(int(780 * 1.5), 700);
        host.show();
        settle();
        PhotoTile* tile = strip->tiles().last();
        QTRY_VERIFY(tile->hasThumbnail());
        TnUI::shared().setZoom(1.5);
        settle();
        // The same tile object must survive the zoom change; only its thumbnail is read again at
        // the larger size.
        QCOMPARE(strip->tiles().last(), tile);
        QTRY_VERIFY(tile->hasThumbnail());  // read again at the larger size
        // The caption width follows the zoom: 96 at 100 % and 96 × 1.5 = 144 at 150 %.
        QCOMPARE(tile->caption()->width(), 144);
        const QString dir = qEnvironmentVariable("PANELS_SHOTS", QDir::tempPath());
        bids->grab().save(dir + "/zoom-bids.png");
        strip->grab().save(dir + "/zoom-photos.png");
        // Zoom is reset and settled so the caption returns to 96 and no later run starts zoomed.
        TnUI::shared().setZoom(1.0);
        settle();
        QCOMPARE(tile->caption()->width(), 96);
    }
};

// QTEST_MAIN builds the application object and runs every private slot of TestPanels in
// declaration order.
QTEST_MAIN(TestPanels)
#include "tst_panels.moc"
