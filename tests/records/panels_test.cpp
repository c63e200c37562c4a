// The texts, figures and actions of the module panels, on a store in a temporary folder.
#include "records/panels_logic.h"
#include "../output/picture_files.h"
#include "store/amountbounds.h"
#include "store/db.h"
#include "store/money.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace Panels;

namespace {

// A store of its own in a temporary folder, with a company, a user and a project.
class PanelsStore : public ::testing::Test {
protected:
    // Runs once before the suite. It points the XDG data and config folders and HOME into one
    // temporary folder, which keeps per-user files out of the real home on systems that read those
    // variables. It also fixes US English so money reads $1,234.50 and dates read "Mar 31, 2024".
    static void SetUpTestSuite()
    {
        // Static, so the folder lives until the program exits and outlasts every test in the
        // suite.
        static QTemporaryDir home;
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("HOME", home.path().toUtf8());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Each test gets its own database file in a fresh temporary folder. The company and user ids
    // are set on the store so that later records and decisions carry them: decidedBy reads "Pat
    // Lee" in the change order test.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<DB>(dir.path() + "/quarrow.sqlite");
        const Rec co = db->add("company", "", "", {{"name", "Acme Builders"}});
        db->setCompanyID(co.id);
        const Rec user = db->add("user", "", "", {{"name", "Pat Lee"}, {"role", "Owner"}});
        db->setUserID(user.id);
        project = db->add("project", "", "", {{"name", "Elm Street"}, {"address", "12 Elm St"}, {"number", "1"}});
    }

    // Re-reads a record from the store. A record that is gone comes back as an empty Rec, so its
    // fields read as blank.
    Rec fresh(const QString& id) const { return db->get(id).value_or(Rec{}); }

    // Members are destroyed in reverse order, so db is closed before dir deletes the folder that
    // holds its file.
    QTemporaryDir dir;
    std::unique_ptr<DB> db;
    Rec project;
};

QString today(int offset = 0)
{
    // Dates are compared as ISO text, the form the store keeps.
    return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd");
}

}  // namespace

// ------------------------------------------------------------------ lien waiver

TEST(PanelsWaiver, WordingOfTheFourKinds)
{
    const QString head = "the undersigned waives and releases any mechanic's lien, stop payment notice, and payment "
                         "bond rights it has on the job of Elm Street, located at 12 Elm St";
    const QString through = ", to the extent of labor, services, equipment and material furnished through Mar 31, "
                            "2024 only.";
    const QString allWork = ", for all labor, services, equipment and material furnished to the job.";
    const QString bank = " This document becomes effective only when the payment has been properly endorsed and "
                         "paid by the bank on which it is drawn.";
    const QString notice = " NOTICE: This document waives rights unconditionally and states that you have been paid. "
                           "It is enforceable against you if you sign it, even if you have not been paid.";
    const QString retainage = " This release does not cover retainage, pending change orders, extras, or disputed "
                              "claims.";
    const QString cond = "Upon receipt by the undersigned of a payment in the sum of $1,234.50 from Oak Holdings, ";
    const QString uncond = "Upon the undersigned having received payment in the sum of $1,234.50 from Oak Holdings, ";
    struct Case {
        QString kind;
        QString text;
    };
    // Conditional kinds open on receipt of payment and add the bank sentence. Unconditional kinds
    // open on payment already received and add the paid-in-full line and the notice. Progress
    // kinds run "through" a date and exclude retainage. Final kinds cover all work.
    const QList<Case> cases{
        {"conditional_progress", cond + head + through + bank + retainage},
        {"unconditional_progress",
         uncond + head + through + " The undersigned has been paid in full for the work covered through the date above." +
             notice + retainage},
        {"conditional_final", cond + head + allWork + bank},
        {"unconditional_final", uncond + head + allWork + " The undersigned has been paid in full for all work." + notice},
        // An empty or unknown kind reads as unconditional progress.
        {"", uncond + head + through +
                 " The undersigned has been paid in full for the work covered through the date above." + notice +
                 retainage},
    };
    // This suite has no fixture, so the locale is set here for the "$1,234.50" and "Mar 31, 2024"
    // in the expected text.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        // 123450 cents is $1,234.50, and "2024-03-31" is shown as "Mar 31, 2024".
        WaiverInput in{c.kind, 123450, "Oak Holdings", "2024-03-31", "Elm Street", "12 Elm St"};
        EXPECT_EQ(waiverWording(in), c.text) << c.kind.toStdString();
    }
}

TEST(PanelsWaiver, WordingEdges)
{
    // No project: piece 4 runs straight into piece 6; an empty "through" leaves two spaces.
    WaiverInput in{"conditional_progress", -500, "", "", "", ""};
    const QString t = waiverWording(in);
    EXPECT_TRUE(t.startsWith("Upon receipt by the undersigned of a payment in the sum of -$5.00 from , "));
    EXPECT_TRUE(t.contains("rights it has on the job of , to the extent of"));
    EXPECT_TRUE(t.contains("furnished through  only."));
    EXPECT_FALSE(t.contains("located at"));
    in.amount = 0;
    // A zero amount still prints in full as "$0.00".
    EXPECT_TRUE(waiverWording(in).contains("the sum of $0.00 from"));
}

TEST(PanelsWaiver, StatutoryStateNotice)
{
    const QString tail = " requires a statutory lien-waiver form. Use the official state wording; this generic form "
                         "may not be valid there.";
    struct Case {
        QString state;
        std::optional<QString> code;
    };
    // Surrounding spaces and letter case are ignored, but only a bare two-letter code counts. CA,
    // TX and WY are flagged, while NY, "Calif." and "C A" are not.
    const QList<Case> cases{{" ca ", "CA"}, {"\tTX", "TX"}, {"wy", "WY"}, {"Calif.", {}}, {"NY", {}}, {"", {}},
                            {"C A", {}}};
    for (const Case& c : cases) {
        const auto n = statutoryNotice(c.state);
        // ASSERT stops the loop before n is dereferenced when its presence is wrong.
        ASSERT_EQ(n.has_value(), c.code.has_value()) << c.state.toStdString();
        if (n) {
            EXPECT_EQ(n->text, *c.code + tail);
            EXPECT_EQ(n->tone, NoticeSpec::Stop);
        }
    }
}

TEST_F(PanelsStore, WaiverReadsItsProject)
{
    const Rec w = db->add("waiver", project.id, "",
                          {{"kind", "unconditional_final"}, {"amount", "100000"}, {"customer", "Oak"}});
    // With the store passed in, the project's name and address come from the record's project id.
    const QString t = waiverWording(*db, w);
    EXPECT_TRUE(t.contains("the job of Elm Street, located at 12 Elm St, for all labor")) << t.toStdString();
    Rec orphan = w;
    orphan.project = "NO-SUCH-PROJECT";
    // An id that finds no project gives an empty job name and drops the "located at" piece.
    EXPECT_TRUE(waiverWording(*db, orphan).contains("the job of , for all labor"));

    // The screen's wording cuts a name of megabytes and keeps the sentence around it; the stored
    // name and the printed wording stay whole.
    Rec huge = w;
    huge.f.insert("customer", QString(1'000'000, u'x'));
    // The limit of 1000 cuts the customer to 1000 characters plus an ellipsis. Without it the
    // wording keeps all million characters.
    const QString shown = waiverWording(*db, huge, 1000);
    EXPECT_TRUE(shown.contains(" from " + QString(1000, u'x') + QChar(0x2026) + ", the undersigned"));
    EXPECT_TRUE(shown.contains("the job of Elm Street, located at 12 Elm St, for all labor"));
    // 1000 kept characters plus the fixed sentences stay well under 2000.
    EXPECT_LT(shown.size(), 2000);
    EXPECT_TRUE(waiverWording(*db, huge).contains(QString(1'000'000, u'x')));
}

// ------------------------------------------------------------------ compliance

TEST(PanelsCompliance, NoticeByExpiry)
{
    // Seconds since the epoch, the same clock unit complianceNotice measures days against.
    const double now = double(QDateTime::currentSecsSinceEpoch());
    struct Case {
        QString expires;
        std::optional<NoticeSpec> notice;
    };
    const QString renew = " day(s). Request a renewed certificate now.";
    const QString stop = " day(s) ago. Don't let this sub on site or pay until a current certificate is on file.";
    // Up to 30 days ahead is Attention with the days left. 31 days ahead gives no notice. Any past
    // date is Stop with the days since. Blank or unreadable dates give nothing, and a time after
    // the date is ignored.
    const QList<Case> cases{
        {today(0), NoticeSpec{"Expires in 0" + renew, NoticeSpec::Attention}},
        {today(30), NoticeSpec{"Expires in 30" + renew, NoticeSpec::Attention}},
        {today(31), {}},
        {today(-1), NoticeSpec{"Expired 1" + stop, NoticeSpec::Stop}},
        {today(-40), NoticeSpec{"Expired 40" + stop, NoticeSpec::Stop}},
        {today(5) + "T10:00", NoticeSpec{"Expires in 5" + renew, NoticeSpec::Attention}},
        {"", {}},
        {"soon", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(complianceNotice(c.expires, now), c.notice) << c.expires.toStdString();
}

// ------------------------------------------------------------------ timecard

TEST(PanelsTimecard, HoursAndLaborCost)
{
    struct Case {
        QString in, out;
        qint64 breakMin, rate;
        QString hours;
        qint64 cost;
    };
    // Rows: 8.5 h minus a 30-minute break is 8 h, and 8 × 4500 is 36000. 22:00 to 6:00 wraps past
    // midnight to 8 h. A 90-minute break on a 1-hour shift floors at 0. 7 minutes is 0.1167 h and
    // shows as "0.12 h".
    const QList<Case> cases{
        {"07:00", "15:30", 30, 4500, "8.00 h", 36000},
        {"22:00", "6:00", 0, 1000, "8.00 h", 8000},
        {"07:00", "08:00", 90, 4500, "0.00 h", 0},
        {"07:00", "09:30", 0, 15, "2.50 h", 38},  // 37.5 cents, half away from zero
        {"7:20", "7:27", 0, 0, "0.12 h", 0},
        {"", "", 0, 4500, "0.00 h", 0},
    };
    for (const Case& c : cases) {
        Rec card;
        card.f = {{"in", c.in}, {"out", c.out}, {"break", QString::number(c.breakMin)}, {"rate", QString::number(c.rate)}};
        // TotalRow holds a label, an amount in cents and an optional text. Hours go in the text
        // and cost in the amount.
        const TotalRows rows = timecardRows(card);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0], (TotalRow{"Hours", 0, c.hours})) << c.in.toStdString() << "-" << c.out.toStdString();
        EXPECT_EQ(rows[1], (TotalRow{"Labor cost", c.cost, {}}));
    }
    // Absurd inputs do not stop anything.
    const Shift s = shift("99999999999999:00", "0:00", 0, 999999999);
    EXPECT_GE(s.hours, 0.0);
}

// ------------------------------------------------------------------ unit-price item

TEST(PanelsUnitItem, ProgressAndOverrun)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        double bidQty;
        qint64 price;
        double installed;
        QString unit;
        qint64 bid, earned;
        QString label;
        std::optional<QString> overrun;
    };
    // Rows: 2000 × 1250 gives a bid of 2,500,000, and 1250 installed earns 1,562,500, which is
    // 62.5% of the bid quantity. 150.5 × 333 is 50116.5, rounded to 50117, with 50.5 over the bid.
    // A zero bid quantity shows 0.0%, and any installed amount is then an overrun. An empty unit
    // leaves its space in "120 ,".
    const QList<Case> cases{
        {2000, 1250, 1250, "CY", 2500000, 1562500, "Earned to date (1,250 CY, 62.5%)", {}},
        {200, 100, 120, "", 20000, 12000, "Earned to date (120 , 60.0%)", {}},
        {0, 100, 0, "LF", 0, 0, "Earned to date (0 LF, 0.0%)", {}},
        {0, 100, 5, "LF", 0, 500, "Earned to date (5 LF, 0.0%)", "Quantity overrun: 5 LF over the bid quantity."},
        {100, 333, 100, "TON", 33300, 33300, "Earned to date (100 TON, 100.0%)", {}},
        {100, 333, 150.5, "TON", 33300, 50117, "Earned to date (150.5 TON, 150.5%)",
         "Quantity overrun: 50.5 TON over the bid quantity."},
        {3, 1, 1, "EA", 3, 1, "Earned to date (1 EA, 33.3%)", {}},
    };
    // Absurd figures keep the panel working: amounts saturate, nothing stops.
    const UnitProgress huge = unitProgress(1e300, 999999999999, 1e300, "CY");
    EXPECT_EQ(huge.bidAmount, std::numeric_limits<qint64>::max());
    EXPECT_EQ(huge.rows.size(), 2);
    for (const Case& c : cases) {
        const UnitProgress u = unitProgress(c.bidQty, c.price, c.installed, c.unit);
        ASSERT_EQ(u.rows.size(), 2);
        EXPECT_EQ(u.rows[0], (TotalRow{"Bid amount", c.bid, {}}));
        EXPECT_EQ(u.rows[1], (TotalRow{c.label, c.earned, {}}));
        EXPECT_EQ(u.overrun.has_value(), c.overrun.has_value()) << c.label.toStdString();
        if (u.overrun && c.overrun) {
            EXPECT_EQ(u.overrun->text, *c.overrun);
            EXPECT_EQ(u.overrun->tone, NoticeSpec::Attention);
        }
    }
}

// ------------------------------------------------------------------ project summary

TEST_F(PanelsStore, ProjectSummaryRowsAndDays)
{
    Rec p = fresh(project.id);
    // 10,000,000 cents is the original contract of $100,000.00.
    p.f["contract"] = "10000000";
    db->save(p);
    // Adds a change order with markup 0 and a single line, so its amount is exactly the line
    // amount.
    auto co = [&](const QString& status, const QString& days, qint64 amount, const QString& kind = "owner") {
        const Rec c = db->add("co", project.id, "", {{"status", status}, {"days", days}, {"kind", kind}, {"markup", "0"}});
        db->add("co_line", project.id, c.id, {{"amount", QString::number(amount)}});
    };
    EXPECT_EQ(projectRows(db->contract(fresh(project.id))),
              (TotalRows{{"Original contract", 10000000, {}},
                         {"Approved changes", 0, {}},
                         {"Pending changes", 0, {}},
                         {"Revised contract", 10000000, {}}}));
    EXPECT_EQ(projectDaysText(db->contract(fresh(project.id)).daysAdded), std::nullopt);
    // Only approved owner orders revise the contract: 50,000 + 25,000 = 75,000. The pending 7,000
    // is listed but not added. The approved sub order's 99,999 and its 20 days count nowhere.
    co("approved", "3", 50000);
    co("approved", "-3", 25000);
    co("pending", "9", 7000);
    co("approved", "20", 99999, "sub");
    const Calc::ContractSummary c = db->contract(fresh(project.id));
    EXPECT_EQ(projectRows(c), (TotalRows{{"Original contract", 10000000, {}},
                                         {"Approved changes", 75000, {}},
                                         {"Pending changes", 7000, {}},
                                         {"Revised contract", 10075000, {}}}));
    // The approved owner days cancel out to 0, and 0 gives no text at all.
    EXPECT_EQ(projectDaysText(c.daysAdded), std::nullopt);  // 3 + -3
    // Any non-zero total is shown, negative ones included.
    EXPECT_EQ(projectDaysText(-2), QString("Schedule days added by approved change orders: -2"));
    EXPECT_EQ(projectDaysText(14), QString("Schedule days added by approved change orders: 14"));
}

// ------------------------------------------------------------------ totals below the lines

TEST_F(PanelsStore, TotalsRowsPerModule)
{
    // Estimate: markup 15, no tax field.
    const Rec est = db->add("estimate", project.id, "", {{"markup", "15"}});
    // 2 × 50,000 = 100,000. Markup 15% adds 15,000. The missing tax field still gives a "Tax %"
    // row of 0, and the total is 115,000.
    db->add("est_line", project.id, est.id, {{"qty", "2"}, {"unitCost", "50000"}});
    EXPECT_EQ(totalsRows(*db, "estimates", fresh(est.id)),
              (TotalRows{{"Subtotal", 100000, {}},
                         {"Markup 15%", 15000, {}},
                         {"Tax %", 0, {}},
                         {"Proposal total", 115000, {}}}));

    // Invoice: subtotal 1,000.00, retainage 10 shows as a deduction; the label keeps the stored text.
    const Rec inv = db->add("invoice", project.id, "", {{"ret", "10"}, {"tax", "7.25x"}});
    // Tax "7.25x" is kept as typed in the label but counts as 0. Retainage 10% of 100,000 is taken
    // off as -10,000, leaving 90,000 due.
    db->add("inv_line", project.id, inv.id, {{"qty", "1"}, {"unitPrice", "100000"}});
    EXPECT_EQ(totalsRows(*db, "invoices", fresh(inv.id)),
              (TotalRows{{"Subtotal", 100000, {}},
                         {"Tax 7.25x%", 0, {}},
                         {"Retainage 10%", -10000, {}},
                         {"Amount due", 90000, {}}}));

    // Change order.
    const Rec co = db->add("co", project.id, "", {{"markup", "10"}});
    // 10% of 1,005 is 100.5, rounded to 101, for a total of 1,106.
    db->add("co_line", project.id, co.id, {{"amount", "1005"}});
    EXPECT_EQ(totalsRows(*db, "cos", fresh(co.id)),
              (TotalRows{{"Subtotal", 1005, {}}, {"Markup 10%", 101, {}}, {"Change order total", 1106, {}}}));

    // Purchase order.
    const Rec po = db->add("po", project.id, "", {});
    // 2.5 × 1,999 = 4,997.5, rounded to 4,998.
    db->add("po_line", project.id, po.id, {{"qty", "2.5"}, {"unitCost", "1999"}});
    EXPECT_EQ(totalsRows(*db, "pos", fresh(po.id)), (TotalRows{{"PO total", 4998, {}}}));

    // Assembly: per-line rounding, empty unit reads "unit".
    const Rec a = db->add("assembly", "", "", {{"name", "Slab"}});
    // With no lines yet, the cost is 0 and the blank unit reads "unit".
    EXPECT_EQ(totalsRows(*db, "assemblies", fresh(a.id)), (TotalRows{{"Cost per unit", 0, {}}}));
    // Each line is 0.5 × cost: 1.5 rounds to 2, -1.5 to -2, and 1.5 to 2 again, so the three lines
    // sum to 2.
    db->add("asm_line", "", a.id, {{"qtyPer", "0.5"}, {"unitCost", "3"}});
    db->add("asm_line", "", a.id, {{"qtyPer", "0.5"}, {"unitCost", "-3"}});
    db->add("asm_line", "", a.id, {{"qtyPer", "0.5"}, {"unitCost", "3"}});
    Rec a2 = fresh(a.id);
    // Once the unit is set, the label names it: "Cost per SF".
    a2.f["unit"] = "SF";
    db->save(a2);
    EXPECT_EQ(totalsRows(*db, "assemblies", fresh(a.id)), (TotalRows{{"Cost per SF", 2, {}}}));

    // Modules without totals.
    EXPECT_TRUE(totalsRows(*db, "dailylogs", fresh(est.id)).isEmpty());
    EXPECT_TRUE(totalsRows(*db, "contacts", fresh(est.id)).isEmpty());
}

TEST(PanelsChangeOrder, StatesAndCaption)
{
    // The order of this list is fixed by the comparison, not only its members.
    EXPECT_EQ(coStates(), (QStringList{"approved", "pending", "rejected", "void"}));
    const QString owner = "Approving an owner change order revises the contract, adds its cost lines to the budget and "
                          "adds a billable line to the schedule of values.";
    const QString sub = "Approved sub change orders change the cost budget of their cost codes.";
    EXPECT_EQ(coCaption("owner"), owner);
    EXPECT_EQ(coCaption("sub"), sub);
    EXPECT_EQ(coCaption(""), sub);
    // Only the exact lowercase "owner" gets the owner caption. "Owner" and the empty kind fall to
    // the sub caption.
    EXPECT_EQ(coCaption("Owner"), sub);
}

TEST_F(PanelsStore, ChangeOrderButtonKeepsANewerTitle)
{
    const Rec co = db->add("co", project.id, "",
                           {{"number", "7"}, {"title", "Old"}, {"kind", "owner"}, {"status", "pending"}, {"markup", "0"}});
    db->add("co_line", project.id, co.id, {{"amount", "50000"}});
    // The title is edited after the panel last read the order.
    Rec edited = fresh(co.id);
    edited.f["title"] = "Extra footings";
    db->save(edited);
    // setCOStatus takes only the id and reads the order again, so the title saved after the
    // panel's last read is what gets kept.
    setCOStatus(*db, co.id, "approved");
    const Rec now = fresh(co.id);
    EXPECT_EQ(now.s("title"), "Extra footings");
    EXPECT_EQ(now.s("status"), "approved");
    // Approving stamps today's date and the current user's name.
    EXPECT_EQ(now.s("decided"), today());
    EXPECT_EQ(now.s("decidedBy"), "Pat Lee");
    const QList<Rec> sov = db->list("sov_line", project.id);
    ASSERT_EQ(sov.size(), 1);
    // The schedule-of-values line takes the order's number and title, and its 50,000 amount, since
    // the markup is 0.
    EXPECT_EQ(sov[0].s("description"), "Change Order #7: Extra footings");
    EXPECT_EQ(sov[0].s("scheduled"), "50000");
    // Void removes the line and clears the decision.
    setCOStatus(*db, co.id, "void");
    EXPECT_TRUE(db->list("sov_line", project.id).isEmpty());
    EXPECT_EQ(fresh(co.id).s("decided"), "");
    // A gone order is left alone.
    setCOStatus(*db, "NO-SUCH-ID", "approved");
}

TEST_F(PanelsStore, UseAsBudget)
{
    // With markup and tax at 0, the estimate total is exactly the 250,000 line.
    const Rec est = db->add("estimate", project.id, "", {{"markup", "0"}, {"tax", "0"}, {"number", "3"}, {"title", "Roof"}});
    db->add("est_line", project.id, est.id, {{"qty", "1"}, {"unitCost", "250000"}});
    // The estimate's project id comes back, and that project's contract is set to the estimate
    // total.
    EXPECT_EQ(useAsBudget(*db, est.id), std::optional<QString>(project.id));
    EXPECT_EQ(fresh(project.id).s("contract"), "250000");
    EXPECT_FALSE(db->list("budget_line", project.id).isEmpty());
    // An unknown estimate gives no result.
    EXPECT_EQ(useAsBudget(*db, "NO-SUCH-ID"), std::nullopt);
    // Without a project nothing changes, and the filter goes to all projects.
    const Rec loose = db->add("estimate", "", "", {});
    // An estimate without a project gives back the empty id, which selects all projects.
    EXPECT_EQ(useAsBudget(*db, loose.id), std::optional<QString>(""));
    EXPECT_EQ(proposalTitle(fresh(est.id)), "Proposal 3 Roof");
    // The title joins number and title with spaces, so an empty estimate leaves two spaces.
    EXPECT_EQ(proposalTitle(fresh(loose.id)), "Proposal  ");
}

// ------------------------------------------------------------------ assembly adder

// The adder's box stores what it took as every number box does (its typed forms are the number
// boxes' own); the adder reads that stored text, and refuses a quantity that makes a line too large.
TEST_F(PanelsStore, AdderReadsItsBoxAndRefusesLinesTooLarge)
{
    // Parses the box's stored text. Exponent form is read, and text that is no number is 0.
    EXPECT_EQ(adderQty(""), 0);
    EXPECT_EQ(adderQty("12.5"), 12.5);
    EXPECT_EQ(adderQty("1e+20"), 1e20);
    EXPECT_EQ(adderQty("abc"), 0);

    const Rec est = db->add("estimate", project.id, "", {});
    const Rec a = db->add("assembly", "", "", {{"name", "Slab"}});
    // One line at 100,000 cents per unit. 9,999,999,999,999 units stay within the line bound and
    // 1e13 units do not.
    db->add("asm_line", "", a.id, {{"qtyPer", "1"}, {"unitCost", "100000"}});
    EXPECT_EQ(adderRefusal(*db, a.id, "9999999999999"), std::nullopt);
    EXPECT_EQ(adderRefusal(*db, a.id, "1e+13"), std::optional<QString>(Calc::lineTooLarge()));
    // With no assembly chosen there is no line to check, so there is no refusal.
    EXPECT_EQ(adderRefusal(*db, "", "1e+13"), std::nullopt);  // nothing chosen yet
    QString why;
    // The refusal reason goes into why, and no line is added.
    EXPECT_FALSE(addAssembly(*db, est.id, a.id, "1e+13", &why));
    EXPECT_EQ(why, Calc::lineTooLarge());
    EXPECT_TRUE(db->list("est_line", std::nullopt, est.id).isEmpty());
}

TEST(PanelsAdder, OptionLabel)
{
    Rec a;
    a.f = {{"name", "4\" slab"}, {"unit", "SF"}};
    // The name and unit are shown as typed, quote mark included.
    EXPECT_EQ(adderLabel(a), "4\" slab (per SF)");
    a.f.remove("unit");
    // A missing unit leaves "(per )" rather than dropping the brackets.
    EXPECT_EQ(adderLabel(a), "4\" slab (per )");
}

TEST_F(PanelsStore, AdderScalesAndContinuesTheSort)
{
    const Rec est = db->add("estimate", project.id, "", {});
    // The existing lines use sort 1, 2 and 7, leaving a gap that the added lines fill.
    for (const char* sort : {"1", "2", "7"})
        db->add("est_line", project.id, est.id, {{"sort", sort}, {"description", QString("old ") + sort}});
    const Rec a = db->add("assembly", "", "", {{"name", "Slab"}, {"unit", "SF"}});
    db->add("asm_line", "", a.id,
            {{"description", "Concrete"}, {"qtyPer", "0.125"}, {"unit", "CY"}, {"unitCost", "15000"}, {"costCode", "CC1"}});
    db->add("asm_line", "", a.id, {{"description", "Mesh"}, {"qtyPer", "0.25"}, {"unit", "SF"}, {"unitCost", "40"}});
    db->add("asm_line", "", a.id, {{"description", "Labor"}, {"qtyPer", "1"}, {"unitCost", "300"}});

    // Three units: 0.125 × 3 = 0.375 shows as "0.38", 0.25 × 3 is "0.75", and 1 × 3 is "3.0". Each
    // description is prefixed with the assembly name.
    ASSERT_TRUE(addAssembly(*db, est.id, a.id, "3"));
    QList<Rec> lines = db->list("est_line", std::nullopt, est.id);
    ASSERT_EQ(lines.size(), 6);
    QStringList order, qty, sort;
    for (const Rec& l : lines) {
        order << l.s("description");
        qty << l.s("qty");
        sort << l.s("sort");
    }
    // New lines take 4, 5, 6 and stand before the old line 7.
    EXPECT_EQ(order, (QStringList{"old 1", "old 2", "Slab: Concrete", "Slab: Mesh", "Slab: Labor", "old 7"}));
    EXPECT_EQ(sort, (QStringList{"1", "2", "4", "5", "6", "7"}));
    // The old lines had no qty, so they read blank.
    EXPECT_EQ(qty, (QStringList{"", "", "0.38", "0.75", "3.0", ""}));
    // An added line copies the cost code, unit and unit cost of its assembly line, and takes the
    // estimate's project.
    EXPECT_EQ(lines[2].s("costCode"), "CC1");
    EXPECT_EQ(lines[2].s("unit"), "CY");
    EXPECT_EQ(lines[2].s("unitCost"), "15000");
    EXPECT_EQ(lines[2].project, project.id);

    // 100 units: 0.25 gives 25.0; a bad quantity adds the lines at 0.0; adding twice adds twice.
    ASSERT_TRUE(addAssembly(*db, est.id, a.id, "100"));
    ASSERT_TRUE(addAssembly(*db, est.id, a.id, "1,000"));
    lines = db->list("est_line", std::nullopt, est.id);
    ASSERT_EQ(lines.size(), 12);
    QStringList q100, q0;
    for (const Rec& l : lines) {
        // The second batch takes sorts 7 to 9, sharing 7 with "old 7", so the description check
        // keeps the old line out.
        if (l.i("sort") >= 7 && l.i("sort") <= 9 && l.s("description").startsWith("Slab"))
            q100 << l.s("qty");
        if (l.i("sort") >= 10)
            q0 << l.s("qty");
    }
    EXPECT_EQ(q100, (QStringList{"12.5", "25.0", "100.0"}));
    EXPECT_EQ(q0, (QStringList{"0.0", "0.0", "0.0"}));

    // An assembly without lines adds nothing; a gone assembly or estimate does nothing.
    const Rec empty = db->add("assembly", "", "", {{"name", "Empty"}});
    // An assembly with no lines still succeeds and adds nothing, while an unknown assembly or
    // estimate fails.
    EXPECT_TRUE(addAssembly(*db, est.id, empty.id, "5"));
    EXPECT_EQ(db->list("est_line", std::nullopt, est.id).size(), 12);
    EXPECT_FALSE(addAssembly(*db, est.id, "NO-SUCH-ID", "5"));
    EXPECT_FALSE(addAssembly(*db, "NO-SUCH-ID", a.id, "5"));
}

// ------------------------------------------------------------------ bid leveling and award

TEST_F(PanelsStore, BidRankingAndSpread)
{
    const Rec pkg = db->add("bid_package", project.id, "", {{"title", "Framing"}, {"status", "Open"}});
    // An empty package gives no rows and no spread.
    EXPECT_TRUE(leveling(*db, pkg.id).rows.isEmpty());
    EXPECT_EQ(leveling(*db, pkg.id).spread, std::nullopt);

    const Rec c1 = db->add("contact", "", "", {{"name", "Ace Framing"}});
    const Rec c2 = db->add("contact", "", "", {{"name", "Best Walls"}});
    const Rec c3 = db->add("contact", "", "", {{"name", "City Carpentry"}});
    // A bid's total is base plus plugs: 1,000,000 + 50,000 is $10,500.00.
    const Rec b1 = db->add("bid", project.id, pkg.id, {{"bidder", c1.id}, {"base", "1000000"}, {"plugs", "50000"}});
    const Leveling one = leveling(*db, pkg.id);
    ASSERT_EQ(one.rows.size(), 1);
    EXPECT_EQ(one.rows[0].rank, 1);
    EXPECT_EQ(one.rows[0].diff, std::nullopt);
    // With one bid there is nothing to compare against, so there is no diff and no spread.
    EXPECT_EQ(one.spread, std::nullopt);

    // Totals are 1,080,000 and 1,200,000. Ranked from lowest, each diff is measured from the low
    // bid: +$300 and +$1,500. The spread, low to high, is $1,500.
    const Rec b2 = db->add("bid", project.id, pkg.id, {{"bidder", c2.id}, {"base", "980000"}, {"plugs", "100000"}});
    const Rec b3 = db->add("bid", project.id, pkg.id, {{"bidder", c3.id}, {"base", "1200000"}, {"plugs", "0"}});
    const Leveling lv = leveling(*db, pkg.id);
    ASSERT_EQ(lv.rows.size(), 3);
    QStringList names, totals, diffs;
    for (const BidRow& r : lv.rows) {
        names << r.bidder;
        totals << QString::number(r.rank) + ". " + Money::fmt(r.total, true);
        diffs << (r.diff ? diffText(*r.diff) : QString());
    }
    EXPECT_EQ(names, (QStringList{"Ace Framing", "Best Walls", "City Carpentry"}));
    EXPECT_EQ(totals, (QStringList{"1. $10,500.00", "2. $10,800.00", "3. $12,000.00"}));
    EXPECT_EQ(diffs, (QStringList{"", "+$300.00", "+$1,500.00"}));
    ASSERT_TRUE(lv.spread.has_value());
    EXPECT_EQ(spreadText(*lv.spread), "Spread between low and high: $1,500.00");
    (void)b1, (void)b2, (void)b3;
}

TEST_F(PanelsStore, EqualBidsKeepAFixedOrder)
{
    const Rec pkg = db->add("bid_package", project.id, "", {});
    // "junk" plugs count as 0, so x and y both total 5,000.
    const Rec x = db->add("bid", project.id, pkg.id, {{"base", "5000"}, {"plugs", "junk"}});
    const Rec y = db->add("bid", project.id, pkg.id, {{"base", "4000"}, {"plugs", "1000"}});
    const Leveling lv = leveling(*db, pkg.id);
    ASSERT_EQ(lv.rows.size(), 2);
    // Equal totals are ordered by bid id, the smaller id first.
    const QString first = std::min(x.id, y.id);
    EXPECT_EQ(lv.rows[0].bidId, first);
    EXPECT_EQ(diffText(*lv.rows[1].diff), "+$0.00");
    EXPECT_EQ(spreadText(*lv.spread), "Spread between low and high: $0.00");
    EXPECT_EQ(lv.rows[0].bidder, "");  // no bidder
}

TEST(PanelsAward, PurchaseOrderFields)
{
    Rec pkg;
    pkg.f = {{"title", "Framing"}};
    Rec bid;
    bid.f = {{"bidder", "C-1"}, {"base", "980000"}, {"plugs", "100000"}};
    // A pure build, with no store: quantity 1 at base plus plugs, 980,000 + 100,000 = 1,080,000.
    const AwardOrder o = awardOrder(pkg, bid, 4, "2026-12-14");
    EXPECT_EQ(o.po, (QMap<QString, QString>{{"number", "4"},
                                            {"vendor", "C-1"},
                                            {"status", "Issued"},
                                            {"date", "2026-12-14"},
                                            {"notes", "Awarded from bid package: Framing"}}));
    EXPECT_EQ(o.line, (QMap<QString, QString>{{"description", "Framing \u2014 per bid"}, {"qty", "1"}, {"unitCost", "1080000"}}));
    // Empty records give blank title and vendor and a unit cost of "0".
    const AwardOrder bare = awardOrder(Rec{}, Rec{}, 1, "2026-12-14");
    EXPECT_EQ(bare.po["notes"], "Awarded from bid package: ");
    EXPECT_EQ(bare.po["vendor"], "");
    EXPECT_EQ(bare.line["description"], " \u2014 per bid");
    EXPECT_EQ(bare.line["unitCost"], "0");
}

TEST_F(PanelsStore, AwardMarksTheBidAndRaisesAnOrder)
{
    // The package starts as Cancelled and is set to Awarded anyway.
    const Rec pkg = db->add("bid_package", project.id, "", {{"title", "Framing"}, {"status", "Cancelled"}});
    const Rec c1 = db->add("contact", "", "", {{"name", "Ace"}});
    const Rec c2 = db->add("contact", "", "", {{"name", "Best"}});
    const Rec low = db->add("bid", project.id, pkg.id, {{"bidder", c1.id}, {"base", "1000000"}, {"plugs", "50000"}});
    const Rec second = db->add("bid", project.id, pkg.id, {{"bidder", c2.id}, {"base", "980000"}, {"plugs", "100000"}});
    for (int n = 1; n <= 3; ++n)
        db->add("po", project.id, "", {{"number", QString::number(n)}});
    // A purchase order numbered 40 in another project does not affect the next number here, which
    // is 4.
    db->add("po", "OTHER-PROJECT", "", {{"number", "40"}});

    const auto poId = award(*db, pkg.id, second.id);
    ASSERT_TRUE(poId.has_value());
    const Rec po = fresh(*poId);
    EXPECT_EQ(po.kind, "po");
    EXPECT_EQ(po.project, project.id);
    // The order has no parent. Its single line is a child of it.
    EXPECT_EQ(po.parent, "");
    EXPECT_EQ(po.f, (QMap<QString, QString>{{"number", "4"},
                                            {"vendor", c2.id},
                                            {"status", "Issued"},
                                            {"date", today()},
                                            {"notes", "Awarded from bid package: Framing"}}));
    const QList<Rec> lines = db->list("po_line", std::nullopt, po.id);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].project, project.id);
    EXPECT_EQ(lines[0].f, (QMap<QString, QString>{{"description", "Framing \u2014 per bid"}, {"qty", "1"}, {"unitCost", "1080000"}}));
    EXPECT_EQ(db->poTotal(po), 1080000);
    // The bid's status is lowercase "awarded" while the package's is "Awarded".
    EXPECT_EQ(fresh(second.id).s("status"), "awarded");
    EXPECT_EQ(fresh(pkg.id).s("status"), "Awarded");
    // The ranking is unchanged; the pill is on the second row.
    Leveling lv = leveling(*db, pkg.id);
    EXPECT_EQ(lv.rows[0].bidId, low.id);
    EXPECT_FALSE(lv.rows[0].awarded);
    EXPECT_TRUE(lv.rows[1].awarded);

    // Award another: the pill moves, the earlier order stays, a second one is raised.
    const auto po2 = award(*db, pkg.id, low.id);
    ASSERT_TRUE(po2.has_value());
    EXPECT_EQ(fresh(second.id).s("status"), "");
    EXPECT_EQ(fresh(low.id).s("status"), "awarded");
    EXPECT_EQ(fresh(*po2).s("number"), "5");
    EXPECT_EQ(fresh(*poId).f, po.f);
    // Again on the awarded bid: it stays awarded and one more order is raised.
    const auto po3 = award(*db, pkg.id, low.id);
    ASSERT_TRUE(po3.has_value());
    EXPECT_EQ(fresh(low.id).s("status"), "awarded");
    // Three orders from setup plus three from awards.
    EXPECT_EQ(db->list("po", project.id).size(), 6);

    // A bid of another package, or a gone package, does nothing.
    const Rec otherPkg = db->add("bid_package", project.id, "", {});
    // A bid from another package, or a package id that finds nothing, gives no order and adds
    // none.
    EXPECT_EQ(award(*db, otherPkg.id, low.id), std::nullopt);
    EXPECT_EQ(award(*db, "NO-SUCH-ID", low.id), std::nullopt);
    EXPECT_EQ(db->list("po", project.id).size(), 6);
}

TEST_F(PanelsStore, AwardKeepsANewerEditOfTheBid)
{
    const Rec pkg = db->add("bid_package", project.id, "", {{"title", "Roof"}});
    const Rec bid = db->add("bid", project.id, pkg.id, {{"base", "1000"}, {"notes", "old"}});
    Rec edited = fresh(bid.id);
    edited.f["notes"] = "excludes flashing";
    edited.f["plugs"] = "250";
    db->save(edited);
    // Award reads the bid from the store, so the saved notes stay and the unit cost uses the new
    // plugs: 1,000 + 250 = 1,250.
    const auto po = award(*db, pkg.id, bid.id);
    ASSERT_TRUE(po.has_value());
    EXPECT_EQ(fresh(bid.id).s("notes"), "excludes flashing");
    EXPECT_EQ(db->list("po_line", std::nullopt, *po)[0].s("unitCost"), "1250");
}

// A bid whose total no line could hold (stored beyond what its boxes take) is not awarded, and an
// estimate whose amounts no budget line could hold is not used: nothing changes, and they say why.
TEST_F(PanelsStore, AwardAndBudgetRefuseAmountsBeyondTheBound)
{
    const Rec pkg = db->add("bid_package", project.id, "", {{"title", "Roof"}, {"status", "Open"}});
    // Base plus plugs is beyond what a line can hold.
    const Rec bid = db->add("bid", project.id, pkg.id, {{"base", "999999999999999999"}, {"plugs", "1"}});
    QString why;
    // The refusal changes nothing: no order, and the package and bid statuses stay as they were.
    EXPECT_EQ(award(*db, pkg.id, bid.id, &why), std::nullopt);
    EXPECT_EQ(why, Calc::lineTooLarge() + " This bid's total is more, so it was not awarded.");
    EXPECT_TRUE(db->list("po", project.id).isEmpty());
    EXPECT_EQ(fresh(pkg.id).s("status"), "Open");
    EXPECT_EQ(fresh(bid.id).s("status"), "");

    const Rec est = db->add("estimate", project.id, "", {{"markup", "50"}});
    // With 50% markup the estimate's amounts go past the bound, so no budget line is written and
    // why starts with the line message.
    db->add("est_line", project.id, est.id, {{"qty", "1"}, {"unitCost", "900000000000000000"}});
    bool kept = true;
    why.clear();
    EXPECT_EQ(useAsBudget(*db, est.id, &kept, &why), std::nullopt);
    EXPECT_TRUE(why.startsWith(Calc::lineTooLarge() + " ")) << why.toStdString();
    EXPECT_TRUE(db->list("budget_line", project.id).isEmpty());
}

// ------------------------------------------------------------------ photos

TEST(PanelsPhotos, CaptionAndHeading)
{
    struct Case {
        QString file, caption;
    };
    // Only the last extension is cut, so "plan.final.jpg" keeps "plan.final". A name with no
    // extension, or one starting with a dot, stays whole.
    const QList<Case> cases{{"roof.jpg", "roof"}, {"plan.final.jpg", "plan.final"}, {"IMG_0042.JPG", "IMG_0042"},
                            {"README", "README"}, {".hidden", ".hidden"}};
    for (const Case& c : cases)
        EXPECT_EQ(photoCaption(c.file), c.caption);
    // A count of 0 reads "none" rather than "0".
    EXPECT_EQ(photosHeading(0), "Photos (none)");
    EXPECT_EQ(photosHeading(1), "Photos (1)");
    EXPECT_EQ(photosHeading(3), "Photos (3)");
}

TEST_F(PanelsStore, PhotosAreCopiesRemovedWithTheirRecord)
{
    QTemporaryDir outside;
    const QString a = outside.path() + "/IMG_0042.jpg";  // a picture is known by what it holds
    const QString b = outside.path() + "/roof.png";
    // Both files are written as PNG; one carries a .jpg name.
    for (const QString& f : {a, b})
        ASSERT_TRUE(writePng(f, 40, 30, [](int) { return QColor(200, 160, 90); }));
    QFile notes(outside.path() + "/notes.jpg");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not really an image");
    notes.close();
    // The original bytes are kept here to show later that adding photos leaves the source file
    // unchanged.
    const QByteArray original = [&] {
        QFile f(a);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const Rec log = db->add("daily_log", project.id, "", {{"date", today()}});
    // The store's file folder is found by asking for the path of a made-up name and taking its
    // folder.
    const QString folder = QFileInfo(db->fileURL("probe", log.company)).absolutePath();
    const auto filesKept = [&] { return QDir(folder).entryList(QDir::Files); };
    const QStringList before = filesKept();
    QStringList refused;
    // Of four paths, the two real pictures are added. The missing file and the text file named
    // .jpg are refused with a reason each, and the count returned is 2.
    EXPECT_EQ(addPhotos(*db, log.id, {a, outside.path() + "/missing.jpg", notes.fileName(), b}, &refused), 2);
    EXPECT_EQ(refused, QStringList({"missing.jpg (not there)", "notes.jpg (not a picture)"}));
    // Only the two pictures were copied into the store's folder.
    EXPECT_EQ(filesKept().size(), before.size() + 2);  // no copy of what is no photo
    const QList<Rec> photos = db->list("photo", std::nullopt, log.id);
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].s("caption"), "IMG_0042");
    EXPECT_EQ(photos[1].s("caption"), "roof");
    EXPECT_EQ(photos[0].project, project.id);
    // The stored name is an 8-character prefix, a dash, then the original file name.
    EXPECT_TRUE(photos[0].s("file").endsWith("-IMG_0042.jpg"));
    EXPECT_EQ(photos[0].s("file").indexOf('-'), 8);
    const QString stored = db->fileURL(photos[0].s("file"), photos[0].company);
    EXPECT_TRUE(QFileInfo::exists(stored));
    // The originals stay where they were, unchanged.
    EXPECT_TRUE(QFileInfo::exists(a));
    QFile orig(a);
    ASSERT_TRUE(orig.open(QIODevice::ReadOnly));
    EXPECT_EQ(orig.readAll(), original);

    // Trash: the record and its stored file go.
    db->remove(photos[0].id);
    EXPECT_FALSE(db->get(photos[0].id).has_value());
    EXPECT_FALSE(QFileInfo::exists(stored));
    EXPECT_TRUE(QFileInfo::exists(a));
    // Deleting the owner deletes the other photo and its file.
    const QString second = db->fileURL(photos[1].s("file"), photos[1].company);
    EXPECT_TRUE(QFileInfo::exists(second));
    // Removing the daily log removes its remaining photo and that photo's file.
    db->remove(log.id);
    EXPECT_FALSE(QFileInfo::exists(second));
    // A gone owner takes no photos.
    EXPECT_EQ(addPhotos(*db, log.id, {a}), 0);
}
