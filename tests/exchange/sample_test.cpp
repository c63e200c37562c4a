// The sample company, built once into a store in a private data folder, checked as the fixture
// that every screen, printout and export is later checked against.
#include "exchange/sample.h"
#include "exchange_fixture.h"

#include "output/doctemplates.h"
#include "store/calc.h"
#include "store/db.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Formats today's date shifted by offset days, so that day(-31) is the ISO date 31 days ago. Every
// date check below compares against this, so the expected values move with the day the tests run.
QString day(qint64 offset) {
    return DateFmt::iso(QDate::currentDate().addDays(offset));
}

// One sample company is built for the whole suite and shared by every test. Each test reads it
// through db() and never rebuilds it.
class SampleCompany : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The hook is installed before create() so that
    // the call inside create() is counted. hookCallsOfCreate freezes that count, so later calls to
    // create() in this suite leave the first test's check unchanged. owner keeps the sample's
    // current user so that ZSecondCallAddsAnotherCompany can make it current again.
    static void SetUpTestSuite() {
        Sample::onCreated = [] { ++hookCalls; };
        company = new Rec(Sample::create());
        hookCallsOfCreate = hookCalls;
        owner = DB::shared().userID();
    }

    static DB& db() { return DB::shared(); }

    // The records of one kind of the sample company, in list order.
    static QList<Rec> all(const QString& kind, const std::optional<QString>& project = std::nullopt,
                          const std::optional<QString>& parent = std::nullopt) {
        // The last argument limits the list to the first sample company. Records of any company
        // added later, such as the second one made in ZSecondCallAddsAnotherCompany, never appear
        // here.
        return db().list(kind, project, parent, company->id);
    }

    // Scans the kind in list order and returns the first record whose field equals value, so only
    // the first of several matches is seen. A miss records a non-fatal failure and returns an
    // empty Rec, so the test goes on and reports its later checks against empty fields.
    static Rec one(const QString& kind, const QString& key, const QString& value) {
        for (const Rec& r : all(kind))
            if (r.s(key) == value) return r;
        ADD_FAILURE() << kind.toStdString() << " with " << key.toStdString() << " = " << value.toStdString();
        return Rec();
    }

    static Rec project(const QString& number) { return one("project", "number", number); }

    // Allocated once in SetUpTestSuite and then shared by every test in the suite.
    static inline Rec* company = nullptr;
    static inline QString owner;
    static inline int hookCalls = 0, hookCallsOfCreate = 0;
};

TEST_F(SampleCompany, IsCurrentWithItsOwnerAndTheHookRan) {
    EXPECT_EQ(company->kind, "company");
    EXPECT_EQ(company->company, company->id);
    EXPECT_EQ(company->s("name"), "Grand Valley Builders (Sample)");
    EXPECT_EQ(db().companyID(), company->id);
    ASSERT_TRUE(db().user());
    EXPECT_EQ(db().user()->s("role"), "Owner");
    EXPECT_EQ(db().user()->s("name"), "Dana Whitfield");
    // Reads the frozen count rather than hookCalls, because the second create() in this suite
    // raises hookCalls by one.
    EXPECT_EQ(hookCallsOfCreate, 1);
    // The stored company carries the address and phone added after it was made.
    const Rec stored = db().get(company->id).value();
    EXPECT_EQ(stored.s("address"), "2500 North Ave, Grand Junction, CO 81501");
    EXPECT_EQ(stored.s("phone"), "(970) 555-0140");
    EXPECT_EQ(db().user()->s("rate"), "6500");
}

TEST_F(SampleCompany, RecordsOfEveryKind) {
    const QList<QPair<QString, int>> expected = {
        {"company", 1},   {"cost_code", 22}, {"user", 5},        {"contact", 13},   {"equipment", 2},
        {"project", 3},   {"estimate", 1},   {"est_line", 10},   {"budget_line", 10}, {"sov_line", 11},
        {"co", 3},        {"co_line", 4},    {"pay_app", 2},     {"pay_line", 8},   {"waiver", 1},
        {"payment", 1},   {"po", 1},         {"po_line", 2},     {"expense", 4},    {"timecard", 6},
        {"equip_log", 3}, {"daily_log", 4},  {"punch", 2},       {"safety", 2},     {"task", 9},
        {"rfi", 2},       {"submittal", 2},  {"meeting", 1},     {"bid_package", 1}, {"bid", 3},
        {"plan_sheet", 1}, {"document", 1},  {"unit_item", 4},   {"qty_log", 7},    {"ticket", 5},
        {"invoice", 1},   {"inv_line", 2},   {"lead", 2},        {"assembly", 1},   {"asm_line", 3},
        {"compliance", 4}, {"warranty", 1},
    };
    QHash<QString, int> counts;
    // Counts every stored record of this company, grouped by kind. Records of other companies are
    // skipped, so a second sample company does not change these numbers.
    for (const Rec& r : db().recs())
        if (r.company == company->id) ++counts[r.kind];
    QSet<QString> kinds;
    // A kind missing from the store makes counts.value() return 0, which then fails against its
    // expected number.
    for (const auto& [kind, n] : expected) {
        EXPECT_EQ(counts.value(kind), n) << kind.toStdString();
        kinds.insert(kind);
    }
    // The reverse check: any kind the sample made that the table does not list fails here, so the
    // table must list every kind.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        EXPECT_TRUE(kinds.contains(it.key())) << "unexpected kind " << it.key().toStdString();
}

TEST_F(SampleCompany, ProjectsAndContracts) {
    struct Row { const char* number; const char* name; const char* type; const char* status; const char* contract;
                 const char* retainage; qint64 start, end; const char* client; };
    const Row rows[] = {
        {"001", "Monument Ridge Clubhouse", "Commercial", "Active", "98750400", "10", -60, 120, "Monument Ridge HOA"},
        {"002", "Hwy 50 Overlay, MP 32\u201336", "Heavy Civil", "Active", "248000000", "5", -20, 45,
         "Region 3 Resident Engineer"},
        {"003", "Glade Park Residence", "Residential", "Pre-construction", "68500000", "0", 14, 220,
         "Evan & Lucia Marsh"},
    };
    for (const Row& r : rows) {
        const Rec p = project(r.number);
        EXPECT_EQ(p.s("name"), QString::fromUtf8(r.name));
        EXPECT_EQ(p.s("type"), r.type);
        EXPECT_EQ(p.s("status"), r.status);
        EXPECT_EQ(p.s("contract"), r.contract) << r.number;
        EXPECT_EQ(p.s("retainage"), r.retainage);
        EXPECT_EQ(p.s("start"), day(r.start));
        EXPECT_EQ(p.s("end"), day(r.end));
        EXPECT_EQ(db().label(p.s("client")), r.client);
        EXPECT_EQ(p.s("state"), "CO");
    }
    // Project 1: the estimate total ($881,700.00 + 12 %) with change order 1 approved, 2 pending,
    // and the approved subcontractor change order 3 outside the contract.
    const Calc::ContractSummary c = db().contract(project("001"));
    EXPECT_EQ(c, (Calc::ContractSummary{98750400, 4081000, 1039500, 102831400, 103870900, 6}));
    EXPECT_EQ(db().estimateTotals(one("estimate", "number", "1")).total, 98750400);
}

TEST_F(SampleCompany, ChangeOrdersOfProjectOne) {
    const Rec co1 = one("co", "number", "1");
    EXPECT_EQ(co1.s("status"), "approved");
    EXPECT_EQ(co1.s("decided"), day(0));
    EXPECT_EQ(co1.s("decidedBy"), "Dana Whitfield");
    const Rec co2 = one("co", "number", "2");
    EXPECT_EQ(co2.s("status"), "pending");
    const Rec co3 = one("co", "number", "3");
    EXPECT_EQ(co3.s("status"), "approved");
    // f.contains tests whether the key is present at all. An empty value would still pass
    // s("decided") == "" but fail this check.
    EXPECT_FALSE(co3.f.contains("decided"));
    EXPECT_FALSE(co3.f.contains("decidedBy"));
    EXPECT_EQ(db().label(co3.s("sub")), "Redlands Concrete");
    EXPECT_EQ(db().coTotals(co1).total, 4081000);
    // CO 3's 620000 is also the amount by which the 31-000 budget grows in JobCostOfProjectOne.
    EXPECT_EQ(db().coTotals(co3).total, 620000);
}

TEST_F(SampleCompany, ScheduleOfValuesOfProjectOne) {
    struct Row { const char* item; const char* description; qint64 scheduled; qint64 budget; };
    const Row rows[] = {
        {"1", "31-000 Earthwork", 5432000, 4850000},
        {"2", "03-000 Concrete", 6703200, 5985000},
        {"3", "06-000 Wood, Plastics & Composites", 15052800, 13440000},
        {"4", "07-000 Thermal & Moisture Protection", 5924800, 5290000},
        {"5", "08-000 Openings (Doors & Windows)", 6921600, 6180000},
        {"6", "09-000 Finishes", 13524000, 12075000},
        {"7", "22-000 Plumbing", 9408000, 8400000},
        {"8", "23-000 HVAC", 10808000, 9650000},
        {"9", "26-000 Electrical", 12544000, 11200000},
        {"10", "01-000 General Requirements", 12432000, 11100000},
        {"CO-1", "Change Order #1: Add covered patio", 4081000, -1},
    };
    const QString p1 = project("001").id;
    const QList<Rec> sov = all("sov_line", p1);
    const QList<Rec> budget = all("budget_line", p1);
    ASSERT_EQ(sov.size(), 11);
    ASSERT_EQ(budget.size(), 10);
    // The list order of sov_line and budget_line must match item by item. The budget's cost code
    // label must read the same as the SOV description.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(sov[i].s("item"), rows[i].item) << i;
        EXPECT_EQ(sov[i].s("description"), rows[i].description) << i;
        EXPECT_EQ(sov[i].i("scheduled"), rows[i].scheduled) << i;
        if (i < 10) {
            EXPECT_TRUE(sov[i].s("co").isEmpty());
            EXPECT_EQ(budget[i].i("original"), rows[i].budget) << i;
            EXPECT_EQ(db().label(budget[i].s("costCode")), rows[i].description) << i;
        }
    }
    EXPECT_EQ(sov[10].s("co"), one("co", "number", "1").id);
    // This sort value places the change-order line after the ten base lines.
    EXPECT_EQ(sov[10].s("sort"), "1001");
}

TEST_F(SampleCompany, PayApplicationsThroughTheBusinessRules) {
    const Rec pa1 = one("pay_app", "number", "1");
    const Rec pa2 = one("pay_app", "number", "2");
    EXPECT_EQ(pa1.s("status"), "approved");
    EXPECT_EQ(pa2.s("status"), "draft");
    EXPECT_EQ(pa1.s("periodTo"), day(-31));
    EXPECT_EQ(pa2.s("periodTo"), day(-1));

    const DB::PayAppData a1 = db().payAppData(pa1);
    const DB::PayAppData a2 = db().payAppData(pa2);
    // PA1: 13591200 is 4888800 + 2681280 + 6021120 of work this period. Retainage of 10% is
    // 1359120, which leaves 12232080 earned and due with nothing billed before. Balance to finish
    // is 102831400 − 13591200 + 1359120 = 90599320.
    EXPECT_EQ(a1.calc.g702, (Calc::G702{98750400, 4081000, 102831400, 13591200, 1359120, 0, 1359120, 12232080, 0,
                                        12232080, 90599320}));
    // PA2: completed is 13591200 previous + 9193800 this period + 1384320 stored = 24169320.
    // Retainage is 10% of the 22785000 of work (2278500) plus 5% of the 1384320 stored (69216).
    // Due is 21821604 − 12232080 = 9589524.
    EXPECT_EQ(a2.calc.g702, (Calc::G702{98750400, 4081000, 102831400, 24169320, 2278500, 69216, 2347716, 21821604,
                                        12232080, 9589524, 81009796}));

    // Rows: (previous, this period, stored) of the first six lines.
    struct Row { qint64 previous, thisPeriod, stored; };
    const Row r1[] = {{0, 4888800, 0}, {0, 2681280, 0}, {0, 6021120, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Each PA2 previous amount equals PA1's this-period amount on the same line.
    const Row r2[] = {{4888800, 543200, 0}, {2681280, 1675800, 0}, {6021120, 3763200, 0},
                      {0, 1481200, 0},     {0, 1730400, 1384320}, {0, 0, 0}};
    ASSERT_EQ(a1.calc.rows.size(), 11);
    ASSERT_EQ(a2.calc.rows.size(), 11);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a1.calc.rows[i].line.previous, r1[i].previous) << i;
        EXPECT_EQ(a1.calc.rows[i].line.thisPeriod, r1[i].thisPeriod) << i;
        EXPECT_EQ(a1.calc.rows[i].line.stored, r1[i].stored) << i;
        EXPECT_EQ(a2.calc.rows[i].line.previous, r2[i].previous) << i;
        EXPECT_EQ(a2.calc.rows[i].line.thisPeriod, r2[i].thisPeriod) << i;
        EXPECT_EQ(a2.calc.rows[i].line.stored, r2[i].stored) << i;
    }

    // PA1's calls passed no stored amount; PA2's five lines all carry one.
    const QList<Rec> lines1 = all("pay_line", std::nullopt, pa1.id);
    const QList<Rec> lines2 = all("pay_line", std::nullopt, pa2.id);
    ASSERT_EQ(lines1.size(), 3);
    ASSERT_EQ(lines2.size(), 5);
    for (const Rec& l : lines1) EXPECT_FALSE(l.f.contains("stored"));
    // Every PA2 line has a stored field written as text, "0" except on the fifth line. PA1's lines
    // lack the key entirely.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lines2[i].s("stored"), i == 4 ? "1384320" : "0") << i;
}

TEST_F(SampleCompany, WaiverAndPaymentCarryTheFirstPaymentDue) {
    const Rec pa1 = one("pay_app", "number", "1");
    // l8 is the current-payment-due line of the G702, the amount the waiver and the payment must
    // both carry.
    const qint64 due = db().payAppData(pa1).calc.g702.l8;
    ASSERT_EQ(due, 12232080);
    const QList<Rec> waivers = all("waiver");
    const QList<Rec> payments = all("payment");
    ASSERT_EQ(waivers.size(), 1);
    ASSERT_EQ(payments.size(), 1);
    const Rec& w = waivers[0];
    EXPECT_EQ(w.i("amount"), due);
    EXPECT_EQ(w.s("payApp"), pa1.id);
    EXPECT_EQ(w.s("kind"), "unconditional_progress");
    EXPECT_EQ(w.s("claimant"), "Grand Valley Builders (Sample)");
    EXPECT_EQ(w.s("customer"), "Monument Ridge HOA");
    // The waiver runs through PA1's period end, 31 days back.
    EXPECT_EQ(w.s("through"), day(-31));
    EXPECT_EQ(w.s("signedBy"), "Dana Whitfield");
    const Rec& pay = payments[0];
    EXPECT_EQ(pay.i("amount"), due);
    EXPECT_EQ(pay.s("payApp"), pa1.id);
    EXPECT_EQ(db().label(pay.s("party")), "Monument Ridge HOA");
    EXPECT_EQ(pay.s("date"), day(-12));
}

TEST_F(SampleCompany, JobCostOfProjectOne) {
    const Calc::JobCost jc = db().jobCost(project("001").id);
    struct Row { const char* code; Calc::CostRow row; };
    // In each row the first amount exceeds the line's original budget by its approved change
    // order: 620000 for 31-000, 1480000 for 03-000 and 2230000 for 06-000. Together they make
    // 4330000, which takes the 88170000 budget to the 92500000 total. 26-000 keeps its original
    // 11200000.
    const Row rows[] = {
        {"31-000", {5470000, 0, 5338250}},        // rock change order; two costs; equipment hours
        {"03-000", {7465000, 0, 3125000}},        // patio slab change order; one cost
        {"06-000", {15670000, 7455600, 6346600}}, // framing change order; the purchase order; costs + labour
        {"26-000", {11200000, 0, 0}},             // the pending lighting change order stays out
    };
    // rows is keyed by the id returned by db().code(). An unknown code yields a default CostRow,
    // which fails against the expected row.
    for (const Row& r : rows) EXPECT_EQ(jc.rows.value(db().code(r.code)), r.row) << r.code;
    EXPECT_EQ(jc.total, (Calc::CostRow{92500000, 7455600, 14809850}));
    // order holds one entry per budget line of the project, ten here.
    EXPECT_EQ(jc.order.size(), 10);
}

TEST_F(SampleCompany, FieldRecordsOfProjectOne) {
    const QString p1 = project("001").id;
    // Timecards: six days back from yesterday, newest first, in creation order.
    const QList<Rec> cards = all("timecard", p1);
    ASSERT_EQ(cards.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cards[i].s("date"), day(-1 - i));
        EXPECT_EQ(cards[i].s("rate"), "4200");
        EXPECT_EQ(db().label(cards[i].s("worker")), "Tyler Brandt");
    }
    const QList<Rec> logs = all("daily_log", p1);
    ASSERT_EQ(logs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(logs[i].s("date"), day(-1 - i));
        EXPECT_EQ(logs[i].s("delays"), i == 1 ? "Crane standby 3 hrs" : "");
        // The delays key is present on every log even when empty, which s() alone could not show.
        EXPECT_TRUE(logs[i].f.contains("delays"));
        EXPECT_EQ(logs[i].s("safety"), "Toolbox talk: fall protection");
    }
    // The schedule is one chain from 60 days back.
    const QList<Rec> tasks = all("task", p1);
    ASSERT_EQ(tasks.size(), 9);
    EXPECT_EQ(tasks[0].s("start"), day(-60));
    EXPECT_FALSE(tasks[0].f.contains("preds"));
    qint64 days = 0;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(tasks[i].i("sort"), i + 1);
        if (i > 0) {
            EXPECT_EQ(tasks[i].s("preds"), tasks[i - 1].id);
            EXPECT_FALSE(tasks[i].f.contains("start"));
        }
        days += tasks[i].i("duration");
    }
    // 116 days of chained durations from day −60 end on day 56. scheduleDates must give that
    // finish for the last task.
    EXPECT_EQ(days, 116);
    const auto dates = db().scheduleDates(p1);
    EXPECT_EQ(dates.value(tasks[8].id).finish, QDate::currentDate().addDays(56));
    // Expenses: the reference follows the day offset.
    QStringList refs;
    for (const Rec& e : all("expense", p1)) refs << e.s("ref");
    EXPECT_EQ(refs, QStringList({"INV-1045", "INV-1038", "INV-1025", "INV-1008"}));
}

TEST_F(SampleCompany, LinksBetweenRecords) {
    // RFI 1 goes to the company's architect; RFI 2 names nobody.
    EXPECT_EQ(db().label(one("rfi", "number", "1").s("to")), "Studio 81 Architects");
    // The architect contact belongs to this company, not to another sample.
    EXPECT_EQ(db().get(one("rfi", "number", "1").s("to"))->company, company->id);
    EXPECT_FALSE(one("rfi", "number", "2").f.contains("to"));

    // Bids belong to the package and name their bidders.
    const Rec pkg = all("bid_package").value(0);
    struct Bid { const char* bidder; const char* base; const char* plugs; const char* notes; };
    const Bid bids[] = {{"Desert Bloom Landscapes", "4820000", "0", ""},
                        {"Grand Mesa Grounds", "4490000", "480000", "Excludes topsoil import"},
                        {"Fruita Green Works", "5175000", "0", ""}};
    // Bids are listed by their parent package. Each bid must share the package's project.
    const QList<Rec> recs = all("bid", std::nullopt, pkg.id);
    ASSERT_EQ(recs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto bidder = db().get(recs[i].s("bidder"));
        ASSERT_TRUE(bidder);
        EXPECT_EQ(bidder->s("name"), bids[i].bidder);
        EXPECT_EQ(bidder->s("trade"), "Landscaping");
        EXPECT_EQ(recs[i].s("base"), bids[i].base);
        EXPECT_EQ(recs[i].s("plugs"), bids[i].plugs);
        EXPECT_EQ(recs[i].s("notes"), bids[i].notes);
        EXPECT_EQ(recs[i].project, pkg.project);
    }

    // Unit-price items of project 2: quantities installed and tickets.
    const QString p2 = project("002").id;
    struct Item { const char* item; const char* bidQty; const char* price; double installed; int logs; int tickets; };
    const Item items[] = {{"202-00220", "42000", "285", 20200, 3, 0},
                          {"403-33741", "9800", "9250", 2770, 3, 4},
                          {"627-00011", "1150", "3800", 0, 0, 0},
                          {"208-00020", "3400", "325", 3600, 1, 0}};
    for (const Item& it : items) {
        const Rec item = one("unit_item", "item", it.item);
        EXPECT_EQ(item.project, p2);
        EXPECT_EQ(item.s("bidQty"), it.bidQty);
        EXPECT_EQ(item.s("unitPrice"), it.price);
        // installed is compared as a double to the sum of the item's quantity logs.
        EXPECT_EQ(db().installed(item), it.installed) << it.item;
        int logs = 0, tickets = 0;
        // Counts the project's logs and tickets that point at this item. The H-9081 ticket has no
        // item, so only four of the five tickets count here.
        for (const Rec& q : all("qty_log", p2)) logs += q.s("item") == item.id;
        for (const Rec& t : all("ticket", p2)) tickets += t.s("item") == item.id;
        EXPECT_EQ(logs, it.logs) << it.item;
        EXPECT_EQ(tickets, it.tickets) << it.item;
    }
    const Rec silt = one("qty_log", "qty", "3600");
    EXPECT_EQ(silt.s("station"), "STA 320+00");
    EXPECT_EQ(silt.s("date"), day(-3));
    QStringList numbers;
    for (const Rec& t : all("ticket", p2)) numbers << t.s("number") + "/" + t.s("truck");
    // Tickets keep creation order in the list, shown here as number/truck.
    EXPECT_EQ(numbers, QStringList({"PL-55120/T-11", "PL-55121/T-12", "PL-55122/T-13", "PL-55123/T-14", "H-9081/B-7"}));
    EXPECT_FALSE(one("ticket", "number", "H-9081").f.contains("item"));

    // Project 3's invoice comes to $6,850.00.
    const Calc::InvoiceTotals inv = db().invoiceTotals(all("invoice").value(0));
    // Subtotal and amount due are equal, so nothing is added to or taken from this invoice.
    EXPECT_EQ(inv.subtotal, 685000);
    EXPECT_EQ(inv.amountDue, 685000);

    // Compliance: expired 4 days ago and expiring in 18 days.
    EXPECT_EQ(one("compliance", "number", "WC-118").s("expires"), day(-4));
    EXPECT_EQ(one("compliance", "number", "GL-4471").s("expires"), day(18));
    EXPECT_EQ(all("warranty").value(0).project, project("001").id);
    EXPECT_EQ(all("assembly").value(0).s("name"), "4\" slab on grade");
}

TEST_F(SampleCompany, PlanSheetAndDocumentFiles) {
    const Rec sheet = all("plan_sheet").value(0);
    EXPECT_EQ(sheet.s("number"), "A-101");
    EXPECT_EQ(sheet.s("date"), day(-70));
    // fileURL resolves the stored file reference within this company's data. "%PDF-" is the
    // standard opening of a PDF file.
    QFile pdf(db().fileURL(sheet.s("file"), company->id));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdf.fileName().toStdString();
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));

    const Rec doc = all("document").value(0);
    EXPECT_EQ(doc.s("title"), QString::fromUtf8("Notice to Proceed \u2014 Mesa Electric"));
    EXPECT_EQ(doc.s("template"), "ntp");
    // The document body lives in its own file, located by DocStore from the record, and is read
    // back as UTF-8 HTML.
    QFile body(DocStore::bodyURL(doc));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly)) << body.fileName().toStdString();
    const QString html = QString::fromUtf8(body.readAll());
    EXPECT_TRUE(html.contains("Notice to Proceed"));
    EXPECT_TRUE(html.contains("Monument Ridge Clubhouse"));
    EXPECT_TRUE(html.contains("100 Ridge Dr, Grand Junction, CO"));
    EXPECT_TRUE(html.contains("Dana Whitfield, Grand Valley Builders (Sample)"));
}

// A second sample company leaves the first as it was. The first becomes the current company again
// afterwards, as the other tests of the suite expect, whatever their order.
TEST_F(SampleCompany, ZSecondCallAddsAnotherCompany) {
    // Snapshot of the first company's records before the second create(), so later checks can
    // prove none changed and none was added.
    QList<Rec> before;
    for (const Rec& r : db().recs())
        if (r.company == company->id) before << r;
    const qsizetype companies = db().list("company").size();  // other tests of the run may have added some
    const int calls = hookCalls;
    // create() switches the current company and user to the new one, which the next two checks
    // show.
    const Rec second = Sample::create();
    EXPECT_NE(second.id, company->id);
    EXPECT_EQ(db().companyID(), second.id);
    EXPECT_EQ(db().user()->company, second.id);
    EXPECT_EQ(hookCalls, calls + 1);
    EXPECT_EQ(db().list("company").size(), companies + 1);
    // Compares each record in full, so any changed field on the first company fails the test.
    for (const Rec& r : before) EXPECT_EQ(db().get(r.id), r) << r.kind.toStdString();
    int firstCount = 0;
    for (const Rec& r : db().recs()) firstCount += r.company == company->id;
    EXPECT_EQ(firstCount, before.size());
    // The second company's RFI goes to its own architect.
    const QList<Rec> rfis = db().list("rfi", std::nullopt, std::nullopt, second.id);
    const auto architect = db().get(rfis.value(0).s("to"));
    ASSERT_TRUE(architect);
    EXPECT_EQ(architect->company, second.id);
    EXPECT_EQ(db().list("cost_code", std::nullopt, std::nullopt, second.id).size(), 22);
    // Restores the first company and its owner as current for any test that runs after this one.
    db().setCompanyID(company->id);
    db().setUserID(owner);
}

}  // namespace

TEST(SampleValues, CentsAndDays) {
    // c() turns dollars into a whole-cent string, rounding halves away from zero: 0.125 → "13" and
    // −0.125 → "-13".
    const QList<QPair<double, QString>> cents = {{14.25, "1425"}, {0.125, "13"}, {65, "6500"}, {-0.125, "-13"},
                                                 {2480000, "248000000"}, {92.5, "9250"}, {2.85, "285"}};
    for (const auto& [dollars, text] : cents) EXPECT_EQ(Sample::c(dollars), text) << dollars;
    // d() gives today's date shifted by its argument as yyyy-MM-dd. 7300 days checks a far future
    // date.
    EXPECT_EQ(Sample::d(0), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(Sample::d(-60), QDate::currentDate().addDays(-60).toString("yyyy-MM-dd"));
    EXPECT_EQ(Sample::d(7300), QDate::currentDate().addDays(7300).toString("yyyy-MM-dd"));
}
