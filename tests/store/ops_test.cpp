// The store's business operations on real records: totals, numbering, contract, budget, job cost,
// change-order approval, pay applications, estimates into budgets, task dates, new companies.
#include "store_fixture.h"

#include "store/amountbounds.h"
#include "store/db.h"
#include "store/rec.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using Fields = QMap<QString, QString>;

// Every test starts from one company made by createCompany, with "Pat Owner" as its user, and one
// project "Tower" with a contract of 1500000.
class Ops : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // createCompany runs first because it sets the current company and user, which the project
        // added next and the decidedBy checks rely on.
        company = db->createCompany("Acme Builders", "Pat Owner", "CO");
        project = db->add("project", "", "", {{"name", "Tower"}, {"contract", "1500000"}});
    }
    DB& store() { return *db; }
    Rec add(const QString& kind, const QString& parent, const Fields& f, const QString& proj = QString())
    {
        // A null proj means the fixture project, while an empty but non-null "" makes a record
        // with no project, as the numbering test uses.
        return store().add(kind, proj.isNull() ? project.id : proj, parent, f);
    }
    // Dereferences get() without a check, so the record must still exist.
    Rec reread(const Rec& r) { return *store().get(r.id); }
    // A change order's schedule-of-values lines are the project's sov_line records whose "co"
    // field holds its id.
    QList<Rec> coLines(const Rec& co)
    {
        QList<Rec> out;
        for (const Rec& l : store().list("sov_line", co.project))
            if (l.s("co") == co.id)
                out.append(l);
        return out;
    }

    Rec company;
    Rec project;
};

}  // namespace

TEST_F(Ops, DocumentTotalsReadOnlyTheirOwnLines)
{
    // 1000 + 2345 = 3345; 15% markup is 501.75, rounded to 502, for a total of 3847. An order with
    // no lines totals 0 whatever its markup.
    const Rec co = add("co", "", {{"markup", "15"}});
    add("co_line", co.id, {{"amount", "1000"}});
    add("co_line", co.id, {{"amount", "2345"}});
    const Calc::COTotals c = store().coTotals(co);
    EXPECT_EQ(c.subtotal, 3345);
    EXPECT_EQ(c.markup, 502);
    EXPECT_EQ(c.total, 3847);
    EXPECT_EQ(store().coTotals(add("co", "", {{"markup", "10"}})).total, 0);

    const Rec po = add("po", "", {});
    // Each line of 0.5 × 1 rounds to 1 on its own, half away from zero, before the sum, giving 2;
    // rounding the summed 1.0 instead would give 1.
    add("po_line", po.id, {{"qty", "0.5"}, {"unitCost", "1"}});
    add("po_line", po.id, {{"qty", "0.5"}, {"unitCost", "1"}});
    EXPECT_EQ(store().poTotal(po), 2);

    const Rec inv = add("invoice", "", {{"tax", "8.25"}, {"ret", "10"}});
    // 4 × 2500 = 10000; tax at 8.25% is 825 and retainage at 10% is 1000, so the amount due is
    // 10000 + 825 − 1000 = 9825.
    add("inv_line", inv.id, {{"qty", "4"}, {"unitPrice", "2500"}});
    const Calc::InvoiceTotals it = store().invoiceTotals(inv);
    EXPECT_EQ(it.tax, 825);
    EXPECT_EQ(it.retainage, 1000);
    EXPECT_EQ(it.amountDue, 9825);

    const Rec est = add("estimate", "", {{"markup", "10"}, {"tax", "10"}});
    add("est_line", est.id, {{"qty", "1"}, {"unitCost", "1005"}});
    add("est_line", inv.id, {{"qty", "1"}, {"unitCost", "99999"}});  // another document's line
    // Markup comes before tax: 1005 + 100.5→101 = 1106, then tax 110.6→111 gives 1217; the 99999
    // line filed under the invoice is not counted.
    EXPECT_EQ(store().estimateTotals(est).total, 1217);
}

TEST_F(Ops, NextNumberAndQuantityInstalled)
{
    // With no rfi yet in the project the first number is 1.
    EXPECT_EQ(store().nextNumber("rfi", project.id), 1);
    for (const char* n : {"1", "2", "7"})
        add("rfi", "", {{"number", n}});
    add("rfi", "", {{"number", "50"}}, "");  // no project: numbered apart
    // Next is the largest number in the project plus one: 7 + 1 = 8, while the project-less 50
    // gives 51 on its own.
    EXPECT_EQ(store().nextNumber("rfi", project.id), 8);
    EXPECT_EQ(store().nextNumber("rfi", ""), 51);
    add("co", "", {{"number", "3.9"}});
    add("co", "", {{"number", "A-4"}});
    // "3.9" counts as 3 and "A-4" adds nothing above it, so the next change order is 4.
    EXPECT_EQ(store().nextNumber("co", project.id), 4);

    const Rec item = add("unit_item", "", {});
    const Rec other = add("unit_item", "", {});
    add("qty_log", "", {{"item", item.id}, {"qty", "10.5"}});
    add("qty_log", "", {{"item", item.id}, {"qty", "-0.25"}});
    add("qty_log", "", {{"item", other.id}, {"qty", "100"}});
    // Only the item's own logs count, negatives included: 10.5 − 0.25 = 10.25, without the other
    // item's 100.
    EXPECT_DOUBLE_EQ(store().installed(item), 10.25);
}

TEST_F(Ops, CostCodeLookup)
{
    // code() maps a code string to a cost-code record id; the fixture company's default codes
    // include "03-000".
    const QString concrete = store().code("03-000");
    ASSERT_FALSE(concrete.isEmpty());
    EXPECT_EQ(store().label(concrete), "03-000 Concrete");
    store().add("cost_code", "", "", {{"code", "03-000"}, {"name", "Second"}});
    EXPECT_EQ(store().code("03-000"), concrete);  // the first in cost-code order
    // Unknown and empty codes give an empty id while no record matches them.
    EXPECT_EQ(store().code("99-999"), "");
    EXPECT_EQ(store().code(""), "");
    const Rec bare = store().add("cost_code", "", "", {{"name", "No code"}});
    // Once a cost code without a code exists, the empty code finds it.
    EXPECT_EQ(store().code(""), bare.id);
}

TEST_F(Ops, ContractBudgetAndJobCost)
{
    // A, B, C and E are record ids of default cost codes; they key the budget and job-cost rows
    // below.
    const QString A = store().code("03-000"), B = store().code("04-000"), C = store().code("05-000"), E = store().code("09-000");
    add("budget_line", "", {{"costCode", A}, {"original", "100000"}});

    Rec owner = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"markup", "10"}, {"days", "5"}, {"number", "1"}});
    add("co_line", owner.id, {{"costCode", A}, {"amount", "1000"}});
    add("co_line", owner.id, {{"costCode", B}, {"amount", "2000"}});

    // Pending: contract pending and projected, budget pending, not the job-cost budget.
    Calc::ContractSummary c = store().contract(reread(project));
    // Pending adds 3300 only to the projected figure; revised stays at the 1500000 contract.
    EXPECT_EQ(c, (Calc::ContractSummary{1500000, 0, 3300, 1500000, 1503300, 0}));
    // The budget takes line amounts without markup, so B's pending is 2000, not 2200.
    EXPECT_EQ(store().budget(project.id).rows[B].pending, 2000);
    EXPECT_EQ(store().jobCost(project.id).rows[B].budget, 0);

    // Approval moves the 3300 and the 5 days into the approved and revised figures.
    store().setCOStatus(reread(owner), "approved");
    c = store().contract(reread(project));
    EXPECT_EQ(c.approved, 3300);
    EXPECT_EQ(c.daysAdded, 5);
    EXPECT_EQ(c.revised, 1503300);

    // An approved sub change order moves the budget but not the contract.
    const Rec sub = add("co", "", {{"kind", "sub"}, {"status", "approved"}, {"markup", "10"}, {"days", "9"}});
    add("co_line", sub.id, {{"costCode", A}, {"amount", "500"}});
    const Rec rejected = add("co", "", {{"kind", "owner"}, {"status", "rejected"}});
    add("co_line", rejected.id, {{"costCode", E}, {"amount", "777"}});
    EXPECT_EQ(store().contract(reread(project)), c);

    // The rejected order's code E still gets a row, all zero.
    const Calc::BudgetSummary b = store().budget(project.id);
    EXPECT_EQ(b.order, (QStringList{A, B, E}));
    // A: original 100000 plus approved 1000 from the owner order and 500 from the sub order, again
    // without markup; the approved total is 1500 + 2000 = 3500.
    EXPECT_EQ(b.rows[A], (Calc::BudgetRow{100000, 1500, 0, 101500, 101500}));
    EXPECT_EQ(b.rows[B], (Calc::BudgetRow{0, 2000, 0, 2000, 2000}));
    EXPECT_EQ(b.rows[E], Calc::BudgetRow{});
    EXPECT_EQ(b.total.approved, 3500);

    // Job cost.
    const Rec issued = add("po", "", {{"status", "Issued"}, {"costCode", C}});
    // This line takes the header's code C: 2.5 × 333 = 832.5, rounded to 833.
    add("po_line", issued.id, {{"qty", "2.5"}, {"unitCost", "333"}});
    // A line's own cost code overrides the header's, so these 100 go to A.
    add("po_line", issued.id, {{"qty", "1"}, {"unitCost", "100"}, {"costCode", A}});
    // A draft order commits nothing, and its code does not even get a row.
    const Rec draft = add("po", "", {{"status", "Draft"}, {"costCode", "draft-code"}});
    add("po_line", draft.id, {{"qty", "1"}, {"unitCost", "100000"}});
    add("expense", "", {{"costCode", "expense-code"}, {"amount", "1234"}});
    add("expense", "", {{"amount", "66"}});
    // Overnight from 22:00 to 06:00 is 8 hours × 5000 = 40000.
    add("timecard", "", {{"in", "22:00"}, {"out", "06:00"}, {"break", "0"}, {"rate", "5000"}, {"costCode", A}});
    // 07:00 to 15:30 less a 30-minute break is 8 hours × 4550 = 36400.
    add("timecard", "", {{"in", "07:00"}, {"out", "15:30"}, {"break", "30"}, {"rate", "4550"}, {"costCode", A}});
    const Rec rig = store().add("equipment", "", "", {{"rate", "12500"}});
    // 3.5 hours × the rig's rate of 12500 = 43750, under C.
    add("equip_log", "", {{"equipment", rig.id}, {"hours", "3.5"}, {"costCode", C}});
    // A log whose equipment is gone costs nothing but still lists its code as an empty row.
    add("equip_log", "", {{"equipment", "deleted-id"}, {"hours", "8"}, {"costCode", "gone-code"}});
    add("expense", "", {{"costCode", A}, {"amount", "999"}}, store().add("project", "", "", {}).id);  // another project

    const Calc::JobCost jc = store().jobCost(project.id);
    // Budget codes come first, then codes met only in costs; the expense with no code files under
    // the empty key.
    EXPECT_EQ(jc.order, (QStringList{A, B, E, C, "expense-code", "", "gone-code"}));
    // A: budget 101500 from the budget row, 100 from the issued order's line, and 40000 + 36400 of
    // labor.
    EXPECT_EQ(jc.rows[A], (Calc::CostRow{101500, 100, 40000 + 36400}));
    EXPECT_EQ(jc.rows[C], (Calc::CostRow{0, 833, 43750}));
    EXPECT_EQ(jc.rows["expense-code"], (Calc::CostRow{0, 0, 1234}));
    EXPECT_EQ(jc.rows[""], (Calc::CostRow{0, 0, 66}));
    EXPECT_EQ(jc.rows["gone-code"], Calc::CostRow{});
    EXPECT_FALSE(jc.rows.contains("draft-code"));
    // Sums over the rows: 101500 + 2000 = 103500, 833 + 100 = 933, and every actual cost.
    EXPECT_EQ(jc.total, (Calc::CostRow{103500, 933, 76400 + 1234 + 66 + 43750}));

    const Rec empty = store().add("project", "", "", {{"contract", "42"}});
    // A project with no records projects exactly its contract and has no job-cost rows.
    EXPECT_EQ(store().contract(empty).projected, 42);
    EXPECT_TRUE(store().jobCost(empty.id).order.isEmpty());
}

TEST_F(Ops, ChangeOrderApprovalByStatusAndKind)
{
    // Each case approves first and then sets the new status, so leaving approved is exercised too.
    struct Case {
        const char* name;
        Fields co;       // fields of the change order
        QString status;  // the new status
        bool line;       // a schedule-of-values line afterwards
        bool decidedToday;
    };
    const QList<Case> cases = {
        {"owner approved", {{"kind", "owner"}, {"number", "3"}, {"title", "Extra door"}}, "approved", true, true},
        {"sub approved", {{"kind", "sub"}, {"number", "4"}}, "approved", false, true},
        {"owner pending", {{"kind", "owner"}, {"number", "5"}}, "pending", false, false},
        {"owner rejected", {{"kind", "owner"}, {"number", "6"}}, "rejected", false, true},
        {"owner void", {{"kind", "owner"}, {"number", "7"}}, "void", false, false},
        {"outside the list", {{"kind", "owner"}, {"number", "8"}}, "Approved", false, false},
    };
    for (const Case& c : cases) {
        Fields f = c.co;
        f.insert("status", "pending");
        f.insert("markup", "10");
        const Rec co = add("co", "", f);
        add("co_line", co.id, {{"amount", "100000"}});
        add("co_line", co.id, {{"amount", "50000"}});
        store().setCOStatus(co, "approved");  // every case starts approved, so the line exists
        store().setCOStatus(reread(co), c.status);

        const Rec now = reread(co);
        EXPECT_EQ(now.s("status"), c.status) << c.name;
        // Approved and rejected stamp today's date; pending, void and the unlisted "Approved"
        // clear it, yet the key stays present.
        EXPECT_EQ(now.s("decided"), c.decidedToday ? DateFmt::today() : QString()) << c.name;
        EXPECT_TRUE(now.f.contains("decided")) << c.name;
        // decidedBy records the acting user even when the date is cleared.
        EXPECT_EQ(now.s("decidedBy"), "Pat Owner") << c.name;
        const QList<Rec> lines = coLines(co);
        // Only an owner order that ends approved keeps a line; the capitalised "Approved" is
        // stored as typed but not taken as approval.
        ASSERT_EQ(lines.size(), c.line ? 1 : 0) << c.name;
        if (c.line) {
            // (100000 + 50000) × 1.10 = 165000; sort is 1000 + number 3 = 1003.
            EXPECT_EQ(lines[0].s("scheduled"), "165000");
            EXPECT_EQ(lines[0].s("sort"), "1003");
            EXPECT_EQ(lines[0].s("item"), "CO-3");
            EXPECT_EQ(lines[0].s("description"), "Change Order #3: Extra door");
            // The line belongs to the fixture company and has no parent.
            EXPECT_EQ(lines[0].company, company.id);
            EXPECT_EQ(lines[0].parent, "");
        }
    }
}

TEST_F(Ops, ChangeOrderWithoutNumberOrUser)
{
    // With the current user removed, decidedBy is left empty.
    store().remove(store().userID());
    const Rec co = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"title", "Fix"}});
    store().setCOStatus(co, "approved");
    EXPECT_EQ(reread(co).s("decidedBy"), "");
    const QList<Rec> lines = coLines(co);
    ASSERT_EQ(lines.size(), 1);
    // A missing number leaves "CO-" and "#" bare and the sort at 1000 + 0; with no lines the
    // amount is 0.
    EXPECT_EQ(lines[0].s("item"), "CO-");
    EXPECT_EQ(lines[0].s("description"), "Change Order #: Fix");
    EXPECT_EQ(lines[0].s("sort"), "1000");
    EXPECT_EQ(lines[0].s("scheduled"), "0");
}

// Re-approving after an edit keeps the line (and every amount billed against it) and the original
// decision; only a real status change records a new decision.
TEST_F(Ops, ReapprovingKeepsBillingAndDecision)
{
    Rec co = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"number", "2"}, {"title", "Old"}, {"markup", "0"}});
    add("co_line", co.id, {{"amount", "40000"}});
    store().setCOStatus(co, "approved");
    // value(0) gives an empty record when no line was made, which the next ASSERT catches.
    const Rec line = coLines(co).value(0);
    ASSERT_FALSE(line.id.isEmpty());
    Rec decidedBefore = reread(co);
    decidedBefore.f["decided"] = "2020-01-01";  // as if decided long ago
    store().save(decidedBefore);

    // Application 1 bills 25000 against the change order's line.
    const Rec app = add("pay_app", "", {{"number", "1"}, {"retWork", "10"}});
    store().setPayLine(app, line.id, 25000, std::nullopt);
    // Application 2 is marked paid and sees that 25000 as previous.
    const Rec paid = add("pay_app", "", {{"number", "2"}, {"status", "paid"}});

    // Another user edits the title; the editor re-approves after the save.
    store().setUserID(store().add("user", "", "", {{"name", "Someone Else"}}).id);
    co = reread(co);
    co.f["title"] = "New title";
    // Approving an order that is already approved is not a change of status.
    store().setCOStatus(co, "approved");

    const QList<Rec> after = coLines(co);
    ASSERT_EQ(after.size(), 1);
    // The same line survives with its description rebuilt from the new title, and the old date and
    // decider stay.
    EXPECT_EQ(after[0].id, line.id);
    EXPECT_EQ(after[0].s("description"), "Change Order #2: New title");
    EXPECT_EQ(reread(co).s("decided"), "2020-01-01");
    EXPECT_EQ(reread(co).s("decidedBy"), "Pat Owner");
    const DB::PayAppData d1 = store().payAppData(reread(app));
    ASSERT_EQ(d1.sov.size(), 1);
    EXPECT_EQ(d1.calc.rows[0].line.thisPeriod, 25000);
    // The billing against the line survives in both applications.
    EXPECT_EQ(store().payAppData(reread(paid)).calc.rows[0].line.previous, 25000);

    // A real change of status still records the decision and removes the line.
    store().setCOStatus(reread(co), "pending");
    // A real change stamps the current user and clears the date, as pending carries no decision
    // date.
    EXPECT_EQ(reread(co).s("decidedBy"), "Someone Else");
    EXPECT_EQ(reread(co).s("decided"), "");
    EXPECT_TRUE(coLines(co).isEmpty());

    // A kind changed to "sub" on an approved order removes its line too.
    store().setCOStatus(reread(co), "approved");
    ASSERT_EQ(coLines(co).size(), 1);
    co = reread(co);
    co.f["kind"] = "sub";
    store().setCOStatus(co, "approved");
    // Still approved, but as a sub order it holds no line.
    EXPECT_TRUE(coLines(co).isEmpty());
}

// Saving a line of an approved owner change order keeps its schedule-of-values line in step.
TEST_F(Ops, RefreshCOLineFollowsLineEdits)
{
    const Rec co = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"number", "1"}, {"markup", "10"}});
    Rec a = add("co_line", co.id, {{"amount", "1000"}});
    // 1000 with 10% markup gives a line of 1100.
    store().setCOStatus(co, "approved");
    const QString lineId = coLines(co).value(0).id;
    EXPECT_EQ(coLines(co).value(0).s("scheduled"), "1100");

    const Rec b = add("co_line", co.id, {{"amount", "2000"}});
    store().refreshCOLine(co.id);
    // After the refresh: (1000 + 2000) × 1.1 = 3300.
    EXPECT_EQ(coLines(co).value(0).s("scheduled"), "3300");
    a.f["amount"] = "-500";
    store().save(a);
    store().refreshCOLine(co.id);
    // (−500 + 2000) × 1.1 = 1650.
    EXPECT_EQ(coLines(co).value(0).s("scheduled"), "1650");
    store().remove(b.id);
    store().refreshCOLine(co.id);
    ASSERT_EQ(coLines(co).size(), 1);
    // After b is removed: −500 × 1.1 = −550; the line keeps its id, and the negative amount
    // reaches the contract.
    EXPECT_EQ(coLines(co).value(0).s("scheduled"), "-550");
    EXPECT_EQ(coLines(co).value(0).id, lineId);
    EXPECT_EQ(store().contract(reread(project)).approved, -550);

    // Not approved: no line is made by a refresh.
    const Rec pending = add("co", "", {{"kind", "owner"}, {"status", "pending"}});
    add("co_line", pending.id, {{"amount", "1"}});
    // A pending order gets no line from a refresh.
    store().refreshCOLine(pending.id);
    EXPECT_TRUE(coLines(pending).isEmpty());
    store().refreshCOLine("no-such-id");  // nothing happens
}

TEST_F(Ops, PayApplicationsWithRetainageOnWorkAndStoredMaterial)
{
    const Rec one = add("sov_line", "", {{"scheduled", "1000000"}, {"sort", "1"}});
    const Rec two = add("sov_line", "", {{"scheduled", "500000"}, {"sort", "2"}});
    const Rec app1 = add("pay_app", "", {{"number", "1"}, {"retWork", "10"}, {"retMat", "5"}});
    // Line one: 400000 of work and 50000 stored this period.
    store().setPayLine(app1, one.id, 400000, 50000);
    store().setPayLine(app1, two.id, 100000, std::nullopt);
    const Rec app2 = add("pay_app", "", {{"number", "2"}, {"retWork", "10"}, {"retMat", "5"}});
    store().setPayLine(app2, one.id, 200000, std::nullopt);

    const DB::PayAppData d1 = store().payAppData(reread(app1));
    ASSERT_EQ(d1.sov.size(), 2);
    EXPECT_EQ(d1.sov[0].id, one.id);
    // 400000 + 50000 = 450000 of 1000000 is 45%; retainage is 10% of the work (40000) and 5% of
    // the stored (2500).
    EXPECT_EQ(d1.calc.rows[0].completed, 450000);
    EXPECT_DOUBLE_EQ(d1.calc.rows[0].pct, 45.0);
    EXPECT_EQ(d1.calc.rows[0].retWork, 40000);
    EXPECT_EQ(d1.calc.rows[0].retMat, 2500);
    EXPECT_EQ(d1.calc.rows[1].completed, 100000);
    // Work billed is 500000, at 10% 50000, plus 2500 on stored, 52500 in all; 550000 − 52500 =
    // 497500 due, and 1500000 − 497500 = 1002500.
    EXPECT_EQ(d1.calc.g702, (Calc::G702{1500000, 0, 1500000, 550000, 50000, 2500, 52500, 497500, 0, 497500, 1002500}));

    const DB::PayAppData d2 = store().payAppData(reread(app2));
    // Previous carries the earlier 400000 of work only, so completed is 400000 + 200000 = 600000.
    EXPECT_EQ(d2.calc.rows[0].line.previous, 400000);
    EXPECT_EQ(d2.calc.rows[0].completed, 600000);
    EXPECT_EQ(d2.calc.rows[0].retWork, 60000);
    EXPECT_EQ(d2.calc.rows[1].line.previous, 100000);
    // 600000 + 100000 = 700000 at 10% is 70000; 630000 less the 497500 certified before leaves
    // 132500, and 1500000 − 630000 = 870000.
    EXPECT_EQ(d2.calc.g702, (Calc::G702{1500000, 0, 1500000, 700000, 70000, 0, 70000, 630000, 497500, 132500, 870000}));

    // An approved owner change order is line 2.
    const Rec co = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"markup", "0"}});
    add("co_line", co.id, {{"amount", "10000"}});
    store().setCOStatus(co, "approved");
    // The approved 10000 joins the contract sum: 1500000 + 10000 = 1510000.
    EXPECT_EQ(store().payAppData(reread(app2)).calc.g702.l2, 10000);
    EXPECT_EQ(store().payAppData(reread(app2)).calc.g702.l3, 1510000);

    // setPayLine with only a stored amount leaves this period alone.
    store().setPayLine(app2, one.id, std::nullopt, 700);
    // The pay line is found by kind, any project and the application as parent; it takes the
    // application's project.
    const Rec pl = store().list("pay_line", std::nullopt, app2.id).value(0);
    EXPECT_EQ(pl.s("thisPeriod"), "200000");
    EXPECT_EQ(pl.s("stored"), "700");
    EXPECT_EQ(pl.project, project.id);
    EXPECT_EQ(store().list("pay_line", std::nullopt, app2.id).size(), 1);

    // Removing a schedule-of-values line changes every application.
    store().remove(two.id);
    const DB::PayAppData after = store().payAppData(reread(app1));
    ASSERT_EQ(after.sov.size(), 2);  // line one and the change order's line
    EXPECT_EQ(after.sov[0].id, one.id);
    EXPECT_EQ(after.sov[1].s("co"), co.id);
    // Line two's 100000 no longer counts, leaving line one's 450000.
    EXPECT_EQ(after.calc.g702.l4, 450000);
}

TEST_F(Ops, PayApplicationEarlierAndDuplicateLines)
{
    const Rec s = add("sov_line", "", {{"scheduled", "1000"}});
    const Rec a1 = add("pay_app", "", {{"number", "1"}});
    const Rec a1b = add("pay_app", "", {{"number", "1"}});
    const Rec a2 = add("pay_app", "", {{"number", "2"}});
    add("pay_line", a1.id, {{"sov", s.id}, {"thisPeriod", "100"}});
    add("pay_line", a1.id, {{"sov", s.id}, {"thisPeriod", "30"}});  // duplicate: ignored in a1
    add("pay_line", a1b.id, {{"sov", s.id}, {"thisPeriod", "5"}});
    // A line for a schedule line outside the project is ignored.
    add("pay_line", a1.id, {{"sov", "stale-line"}, {"thisPeriod", "9999"}});

    const DB::PayAppData d1 = store().payAppData(reread(a1));
    // Only the first line per schedule line counts in its own application: 100, not 130.
    EXPECT_EQ(d1.calc.rows[0].line.thisPeriod, 100);
    EXPECT_EQ(d1.calc.rows[0].line.previous, 0);  // same number is never earlier
    EXPECT_EQ(d1.calc.g702.l7, 0);
    EXPECT_EQ(d1.calc.g702.l8, d1.calc.g702.l6);
    const DB::PayAppData d2 = store().payAppData(reread(a2));
    EXPECT_EQ(d2.calc.rows[0].line.previous, 135);  // every earlier line, duplicates included
    EXPECT_EQ(d2.calc.g702.l7, 100);                // line 6 of the first application numbered 1
    // The second argument moves the cut: 199 keeps the earlier 100 and 200 drops it.
    EXPECT_EQ(store().payAppData(reread(a2), 200).calc.g702.l7, 0);
    EXPECT_EQ(store().payAppData(reread(a2), 199).calc.g702.l7, 100);

    // An application whose project is missing gives zero figures and no rows.
    const Rec orphan = store().add("pay_app", "no-such-project", "", {{"number", "1"}});
    const DB::PayAppData d = store().payAppData(orphan);
    EXPECT_EQ(d.calc.g702.l1, 0);
    EXPECT_EQ(d.calc.g702.l2, 0);
    EXPECT_TRUE(d.calc.rows.isEmpty());
}

TEST_F(Ops, EstimateIntoBudgetAndScheduleOfValues)
{
    const QString A = store().code("03-000"), B = store().code("04-000");
    // The older budget and schedule lines are replaced; the approved change order's line is kept.
    add("budget_line", "", {{"costCode", B}, {"original", "1"}});
    add("sov_line", "", {{"item", "old"}, {"scheduled", "5"}});
    const Rec co = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"number", "1"}});
    store().setCOStatus(co, "approved");

    const Rec est = add("estimate", "", {{"markup", "15"}, {"tax", "0"}});
    add("est_line", est.id, {{"costCode", A}, {"qty", "1"}, {"unitCost", "60000"}});
    add("est_line", est.id, {{"costCode", B}, {"qty", "1"}, {"unitCost", "30000"}});
    add("est_line", est.id, {{"costCode", A}, {"qty", "1"}, {"unitCost", "10000"}});
    store().useEstimateAsBudget(est);

    const QList<Rec> budget = store().list("budget_line", project.id);
    ASSERT_EQ(budget.size(), 2);
    EXPECT_EQ(budget[0].s("costCode"), A);
    // Lines sharing a code merge: 60000 + 10000 = 70000, described by the code's label.
    EXPECT_EQ(budget[0].s("original"), "70000");
    EXPECT_EQ(budget[0].s("description"), "03-000 Concrete");
    EXPECT_EQ(budget[1].s("original"), "30000");
    const QList<Rec> sov = store().list("sov_line", project.id);
    ASSERT_EQ(sov.size(), 3);  // two new lines and the change order's
    // The 15% markup spreads over the groups: 70000 × 1.15 = 80500 and 30000 × 1.15 = 34500,
    // itemed and sorted 1 and 2.
    EXPECT_EQ(sov[0].s("scheduled"), "80500");
    EXPECT_EQ(sov[0].s("item"), "1");
    EXPECT_EQ(sov[0].s("sort"), "1");
    EXPECT_EQ(sov[1].s("scheduled"), "34500");
    EXPECT_EQ(sov[1].s("item"), "2");
    EXPECT_EQ(sov[2].s("co"), co.id);
    // The contract becomes 100000 × 1.15 = 115000, and the project's other fields stay.
    EXPECT_EQ(reread(project).s("contract"), "115000");
    EXPECT_EQ(reread(project).s("name"), "Tower");
}

TEST_F(Ops, EstimateSharesRoundingAndGeneralGroup)
{
    const Rec est = add("estimate", "", {{"markup", "0"}, {"tax", "7.5"}});
    add("est_line", est.id, {{"costCode", store().code("01-000")}, {"qty", "1"}, {"unitCost", "100"}});
    add("est_line", est.id, {{"qty", "1"}, {"unitCost", "100"}});
    add("est_line", est.id, {{"costCode", store().code("02-000")}, {"qty", "1"}, {"unitCost", "100"}});
    store().useEstimateAsBudget(est);
    const QList<Rec> sov = store().list("sov_line", project.id);
    ASSERT_EQ(sov.size(), 3);
    // 300 with 7.5% tax is 322.5, rounded to 323; the shares of 107.5 each are set so they still
    // sum to 323: 108, 108 and 107.
    EXPECT_EQ(sov[0].s("scheduled"), "108");
    EXPECT_EQ(sov[1].s("scheduled"), "108");
    EXPECT_EQ(sov[2].s("scheduled"), "107");
    // The line without a cost code forms a group named "General" on the schedule, while its budget
    // line has an empty description.
    EXPECT_EQ(sov[1].s("description"), "General");
    EXPECT_EQ(store().list("budget_line", project.id)[1].s("description"), "");
    EXPECT_EQ(reread(project).s("contract"), "323");

    // Subtotal 0: every schedule line 0, the budget keeps its group costs.
    const Rec zero = add("estimate", "", {{"markup", "10"}});
    // Plain strings as codes still group; 500 − 500 leaves a subtotal of 0.
    add("est_line", zero.id, {{"costCode", "X"}, {"qty", "1"}, {"unitCost", "500"}});
    add("est_line", zero.id, {{"costCode", "Y"}, {"qty", "1"}, {"unitCost", "-500"}});
    store().useEstimateAsBudget(zero);
    const QList<Rec> sov0 = store().list("sov_line", project.id);
    ASSERT_EQ(sov0.size(), 2);
    // With nothing to share every schedule line is 0, while the budget keeps −500 for Y.
    EXPECT_EQ(sov0[0].s("scheduled"), "0");
    EXPECT_EQ(sov0[1].s("scheduled"), "0");
    EXPECT_EQ(store().list("budget_line", project.id)[1].s("original"), "-500");

    // An estimate of a project that does not exist changes nothing.
    const qsizetype before = store().recs().size();
    const Rec lost = store().add("estimate", "gone", "", {});
    store().useEstimateAsBudget(lost);
    // Only the new estimate itself was added.
    EXPECT_EQ(store().recs().size(), before + 1);
}

TEST_F(Ops, AddAssemblyScalesQuantities)
{
    const Rec est = add("estimate", "", {});
    for (int i = 0; i < 4; ++i)
        add("est_line", est.id, {{"sort", QString::number(i + 1)}});
    const Rec a = store().add("assembly", "", "", {{"name", "Wall"}});
    store().add("asm_line", "", a.id, {{"description", "Studs"}, {"qtyPer", "2.5"}, {"unitCost", "450"}, {"unit", "ea"}, {"costCode", "cc"}, {"sort", "1"}});
    store().add("asm_line", "", a.id, {{"description", "Drywall"}, {"qtyPer", "1"}, {"unitCost", "1200"}, {"sort", "2"}});
    // Three of the assembly: each qtyPer is multiplied by 3, and the new lines follow the
    // estimate's highest sort, 4.
    store().addAssembly(a, est, 3);
    const QList<Rec> lines = store().list("est_line", std::nullopt, est.id);
    ASSERT_EQ(lines.size(), 6);
    // 2.5 × 3 = 7.5; the description is prefixed with the assembly name, and unit, cost and code
    // are copied.
    EXPECT_EQ(lines[4].s("qty"), "7.5");
    EXPECT_EQ(lines[4].s("sort"), "5");
    EXPECT_EQ(lines[4].s("description"), "Wall: Studs");
    EXPECT_EQ(lines[4].s("unitCost"), "450");
    EXPECT_EQ(lines[4].s("unit"), "ea");
    EXPECT_EQ(lines[4].s("costCode"), "cc");
    EXPECT_EQ(lines[4].project, project.id);
    // A whole quantity is written with one decimal: "3.0".
    EXPECT_EQ(lines[5].s("qty"), "3.0");
    EXPECT_EQ(lines[5].s("sort"), "6");

    struct Case { const char* qtyPer; double qty; const char* want; };
    // Quantities round to two places half away from zero (0.125 → 0.13), a blank qtyPer counts as
    // 0, and 1e6 × 1e6 keeps all its digits.
    const Case cases[] = {{"0.125", 1, "0.13"}, {"-0.125", 1, "-0.13"}, {"", 5, "0.0"}, {"1e6", 1e6, "1000000000000.0"}};
    for (const Case& c : cases) {
        const Rec e = add("estimate", "", {});
        const Rec one = store().add("assembly", "", "", {{"name", "X"}});
        store().add("asm_line", "", one.id, {{"qtyPer", c.qtyPer}});
        store().addAssembly(one, e, c.qty);
        EXPECT_EQ(store().list("est_line", std::nullopt, e.id).value(0).s("qty"), c.want) << c.qtyPer;
    }
}

// No assembly line comes in with more than a line holds, and a quantity beyond the 64-bit range
// keeps its digits: 1e20 once came in as 92233720368547760.
TEST_F(Ops, AddAssemblyRefusesLinesBeyondTheBound)
{
    const Rec est = add("estimate", "", {});
    const Rec a = store().add("assembly", "", "", {{"name", "Slab"}});
    store().add("asm_line", "", a.id,
                {{"description", "Concrete"}, {"qtyPer", "2"}, {"unitCost", "500"}, {"sort", "1"}});
    store().add("asm_line", "", a.id, {{"description", "Labor"}, {"qtyPer", "1"}, {"unitCost", "0"}, {"sort", "2"}});
    struct Case { double qty; bool refused; };
    // Concrete is 2 × qty × 500 cents: 5e14 gives 5e17 and is held; 1e15 gives 1e18, which reaches
    // the bound and is refused, as are 1e20 and −1e15.
    const Case cases[] = {{5e14, false}, {1e15, true}, {1e9, false}, {1e20, true}, {-1e15, true}};
    for (const Case& c : cases) {
        const qsizetype before = store().list("est_line", std::nullopt, est.id).size();
        const std::optional<QString> no = store().addAssembly(a, est, c.qty);
        EXPECT_EQ(no.has_value(), c.refused) << c.qty;
        // assemblyRefusal gives the same answer without adding anything.
        EXPECT_EQ(store().assemblyRefusal(a, c.qty).has_value(), c.refused) << c.qty;
        if (no) {
            EXPECT_EQ(*no, Calc::lineTooLarge());
        }
        // A refusal adds neither line, so the assembly comes in whole or not at all.
        EXPECT_EQ(store().list("est_line", std::nullopt, est.id).size(), before + (c.refused ? 0 : 2)) << c.qty;
    }
    const Rec free = store().add("assembly", "", "", {{"name", "Free"}});
    store().add("asm_line", "", free.id, {{"qtyPer", "1"}, {"unitCost", "0"}});
    const Rec e2 = add("estimate", "", {});
    // At a cost of 0 the amount is 0 whatever the quantity, so 1e20 is accepted.
    EXPECT_FALSE(store().addAssembly(free, e2, 1e20));
    EXPECT_EQ(store().list("est_line", std::nullopt, e2.id).value(0).s("qty"), "100000000000000000000.0");
}

// What a typed quantity or price makes, by kind: a priced line, a unit-price item's bid and earned
// amounts, a quantity logged against it, hours against equipment, a bid's total.
TEST_F(Ops, AmountRefusalByKind)
{
    const QString big = "1000000000000000";  // a quantity that reaches the bound at $10.00
    // amountRefusal judges a record as it would be saved; with() makes an edited copy that is
    // never saved.
    auto refused = [&](const Rec& r) { return store().amountRefusal(r).has_value(); };
    auto with = [](Rec r, const QString& key, const QString& value) {
        r.f.insert(key, value);
        return r;
    };
    for (const char* kind : {"est_line", "po_line", "inv_line", "asm_line"}) {
        // Assembly lines read qtyPer, and invoice lines read unitPrice.
        const QString qk = QString(kind) == "asm_line" ? "qtyPer" : "qty";
        const QString pk = QString(kind) == "inv_line" ? "unitPrice" : "unitCost";
        const Rec line = add(kind, "", {{qk, "1"}, {pk, "1000"}});
        EXPECT_FALSE(refused(line)) << kind;
        // 999999999999999 × 1000 stays just below 1e18 cents and is held; big reaches it.
        EXPECT_FALSE(refused(with(line, qk, "999999999999999"))) << kind;
        EXPECT_TRUE(refused(with(line, qk, big))) << kind;
        EXPECT_EQ(*store().amountRefusal(with(line, qk, big)), Calc::lineTooLarge());
    }
    const Rec item = add("unit_item", "", {{"bidQty", "10"}, {"unitPrice", "1000"}});
    // Installed 999999999999990 + 5 at 1000 each stays below 1e18.
    const Rec log = add("qty_log", "", {{"item", item.id}, {"qty", "999999999999990"}});
    add("qty_log", "", {{"item", item.id}, {"qty", "5"}});
    EXPECT_FALSE(refused(item));
    EXPECT_TRUE(refused(with(item, "bidQty", big)));
    // The 999999999999995 installed, at 1001 each, passes the bound.
    EXPECT_TRUE(refused(with(item, "unitPrice", "1001")));  // what was installed would earn too much
    EXPECT_FALSE(refused(log));
    // The edited log replaces its stored value: 999999999999996 + 5 passes 1e15 units,
    // 999999999999994 + 5 does not.
    EXPECT_TRUE(refused(with(log, "qty", "999999999999996")));
    EXPECT_FALSE(refused(with(log, "qty", "999999999999994")));
    // A new log of 10 brings the item past 1e15 units at 1000.
    EXPECT_TRUE(refused(add("qty_log", "", {{"item", item.id}, {"qty", "10"}})));

    const Rec eq = store().add("equipment", "", "", {{"rate", "1000"}});
    const Rec hours = add("equip_log", "", {{"equipment", eq.id}, {"hours", "1000"}});
    // Hours are priced at the equipment's rate: big × 1000 reaches the bound.
    EXPECT_TRUE(refused(with(hours, "hours", big)));
    EXPECT_FALSE(refused(with(eq, "rate", "99999999999")));
    add("equip_log", "", {{"equipment", eq.id}, {"hours", "999999999999999"}});
    // With a log of 999999999999999 hours, a rate of 1001 prices it past the bound.
    EXPECT_TRUE(refused(with(eq, "rate", "1001")));

    const Rec bid = add("bid", "", {{"base", "99999999999"}, {"plugs", "99999999999"}});
    EXPECT_FALSE(refused(bid));
    // A base of 999999999999999999 alone passes the bound.
    EXPECT_TRUE(refused(with(bid, "base", "999999999999999999")));
    // A contact has no priced amount, so its qty is not checked.
    EXPECT_FALSE(refused(add("contact", "", {{"qty", big}})));
}

// Using an estimate whose costs or total a line could not hold as the budget changes nothing.
TEST_F(Ops, UseEstimateAsBudgetRefusesAmountsBeyondTheBound)
{
    add("budget_line", "", {{"original", "1"}});
    add("sov_line", "", {{"item", "old"}, {"scheduled", "5"}});
    const Rec est = add("estimate", "", {{"markup", "15"}});
    // Each line is held; together, or with the markup, they are not.
    add("est_line", est.id, {{"costCode", "A"}, {"qty", "1"}, {"unitCost", "900000000000000000"}});
    add("est_line", est.id, {{"costCode", "B"}, {"qty", "1"}, {"unitCost", "1"}});
    // 9e17 + 1 with 15% markup passes 1e18, so the call reports tooLarge.
    EXPECT_EQ(store().useEstimateAsBudget(est), DB::EstimateBudget::tooLarge);
    // The budget, the schedule and the contract keep their old values.
    EXPECT_EQ(store().list("budget_line", project.id).value(0).s("original"), "1");
    EXPECT_EQ(store().list("sov_line", project.id).value(0).s("scheduled"), "5");
    EXPECT_EQ(reread(project).s("contract"), "1500000");

    Rec lower = reread(est);
    lower.f["markup"] = "0";
    store().save(lower);
    EXPECT_EQ(store().useEstimateAsBudget(lower), DB::EstimateBudget::replaced);
    // With no markup 900000000000000001 fits and is written with all its digits.
    EXPECT_EQ(reread(project).s("contract"), "900000000000000001");
}

TEST_F(Ops, ScheduleDates)
{
    const Rec p = store().add("project", "", "", {{"start", "2025-03-03"}});
    auto task = [&](const Fields& f) { return store().add("task", p.id, "", f); };
    // From the project start of 03-03, 5 days finish on 03-08; a successor starts at that finish.
    const Rec a = task({{"duration", "5"}, {"sort", "1"}});
    const Rec b = task({{"duration", "2"}, {"preds", a.id}, {"sort", "2"}});
    // A lag adds days after the predecessor: 03-08 + 2 = 03-10.
    const Rec lag = task({{"duration", "2"}, {"preds", a.id}, {"lag", "2"}, {"sort", "3"}});
    // A fixed start after the predecessor's finish is kept.
    const Rec late = task({{"duration", "2"}, {"preds", a.id}, {"start", "2025-03-20"}, {"sort", "4"}});
    // A fixed start before it is pushed to 03-08; the time after the date is ignored.
    const Rec early = task({{"duration", "2"}, {"preds", a.id}, {"start", "2025-03-04T09:00"}, {"sort", "5"}});
    // With no predecessor, a start before the project's is kept.
    const Rec before = task({{"duration", "1"}, {"start", "2025-02-28"}, {"sort", "6"}});
    // Unknown and empty predecessor ids are skipped, so ghost starts at the project start.
    const Rec ghost = task({{"duration", "1"}, {"preds", ",nope,"}, {"sort", "7"}});

    const auto d = store().scheduleDates(p.id);
    using Calc::DaySpan;
    auto day = [](const char* s) { return QDate::fromString(s, "yyyy-MM-dd"); };
    EXPECT_EQ(d.value(a.id), (DaySpan{day("2025-03-03"), day("2025-03-08")}));
    EXPECT_EQ(d.value(b.id), (DaySpan{day("2025-03-08"), day("2025-03-10")}));
    EXPECT_EQ(d.value(lag.id).start, day("2025-03-10"));
    EXPECT_EQ(d.value(late.id).start, day("2025-03-20"));
    EXPECT_EQ(d.value(early.id).start, day("2025-03-08"));
    EXPECT_EQ(d.value(before.id).start, day("2025-02-28"));
    EXPECT_EQ(d.value(ghost.id).start, day("2025-03-03"));

    // Bad durations last one day.
    for (const char* dur : {"0", "-4", "abc", ""}) {
        const Rec t = task({{"duration", dur}});
        const auto r = store().scheduleDates(p.id).value(t.id);
        // The finish is the start plus the duration, so one day apart means a duration of 1.
        EXPECT_EQ(r.start.daysTo(r.finish), 1) << dur;
    }

    // No project start: the earliest task start is the anchor; no dates at all: today.
    const Rec q = store().add("project", "", "", {{"start", "not a date"}});
    // The unparseable project start is ignored; 06-10 is the earlier of the two task starts.
    const Rec t1 = store().add("task", q.id, "", {{"duration", "1"}, {"start", "2024-06-10"}});
    const Rec t2 = store().add("task", q.id, "", {{"duration", "3"}});
    store().add("task", q.id, "", {{"duration", "1"}, {"start", "2024-06-12"}});
    const auto dq = store().scheduleDates(q.id);
    EXPECT_EQ(dq.value(t1.id).start, day("2024-06-10"));
    EXPECT_EQ(dq.value(t2.id).start, day("2024-06-10"));
    const Rec r = store().add("project", "", "", {});
    const Rec t3 = store().add("task", r.id, "", {{"duration", "2"}});
    // With no start anywhere, the anchor is today.
    EXPECT_EQ(store().scheduleDates(r.id).value(t3.id), (DaySpan{QDate::currentDate(), QDate::currentDate().addDays(2)}));
}

// The store dates a plan on its own arrays; it must agree with the pure forward pass on the same
// tasks, cycles, self-links, unknown ids, lags and fixed starts included.
TEST_F(Ops, ScheduleDatesAgreeWithTheForwardPass)
{
    // A fixed seed makes the same plans on every run.
    std::mt19937 rng(11);
    auto num = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QDate anchor(2025, 3, 3);
    for (int plan = 0; plan < 8; ++plan) {
        // Every fourth plan, the first included, has no project start, so its earliest task start
        // anchors it.
        const Rec p = store().add("project", "", "", {{"start", plan % 4 ? "2025-03-03" : ""}});
        QStringList ids;
        QList<Rec> made;
        for (int k = 0; k < 60; ++k) {
            Fields f{{"duration", QString::number(num(-2, 30))}, {"sort", QString::number(num(0, 5))}};
            if (num(0, 3) == 0) f.insert("lag", QString::number(num(-5, 5)));
            if (num(0, 4) == 0) f.insert("start", DateFmt::iso(anchor.addDays(num(-10, 40))));
            QStringList preds;
            // Predecessors are drawn only from earlier tasks, and one link in ten names a missing
            // id.
            for (int j = num(0, 3); j > 0 && !ids.isEmpty(); --j)
                preds << (num(0, 9) == 0 ? QStringLiteral("gone") : ids[num(0, int(ids.size()) - 1)]);
            if (num(0, 9) == 0) preds << "";  // a doubled comma
            f.insert("preds", preds.join(","));
            made << store().add("task", p.id, "", f);
            ids << made.last().id;
        }
        // Some links forward, so later tasks close cycles and a few tasks name themselves.
        for (int j = 0; j < 10; ++j) {
            Rec t = made[num(0, int(made.size()) - 1)];
            t.f["preds"] += "," + ids[num(0, int(ids.size()) - 1)];
            store().save(t);
        }

        const QList<Rec> tasks = store().list("task", p.id);
        std::optional<QDate> base = DateFmt::parseIso(p.s("start"));
        // The base is the project start, or with none the earliest task date; only the first ten
        // characters are read, as with "2025-03-04T09:00".
        for (const Rec& t : tasks)
            if (auto d = DateFmt::parseIso(t.s("start").left(10)); d && !p.f.value("start").size() && (!base || *d < *base))
                base = d;
        QList<Calc::Task> input;
        for (const Rec& t : tasks) {
            Calc::Task c;
            c.id = t.id;
            // The store gives bad or short durations one day, so the input does the same.
            c.duration = std::max<qint64>(t.i("duration"), 1);
            c.preds = t.s("preds").split(',', Qt::SkipEmptyParts);
            c.lag = t.i("lag");
            // Fixed starts go in as day offsets from the base.
            if (auto d = DateFmt::parseIso(t.s("start").left(10)))
                c.fixedStart = base.value_or(QDate::currentDate()).daysTo(*d);
            input << c;
        }
        const auto spans = Calc::schedule(input);
        const auto dates = store().scheduleDates(p.id);
        // Both date every task, so the two maps have the same size.
        ASSERT_EQ(dates.size(), spans.size());
        for (auto it = spans.cbegin(); it != spans.cend(); ++it) {
            const QDate b = base.value_or(QDate::currentDate());
            // The pass gives day offsets; adding them to the base gives the dates the store must
            // return.
            const Calc::DaySpan want{b.addDays(it->start), b.addDays(it->finish)};
            EXPECT_EQ(dates.value(it.key()), want) << "plan " << plan;
        }
    }
}

TEST_F(Ops, CreateCompanyWithCostCodesAndOwner)
{
    // The fixture made "Acme Builders"; make a second one of the same name.
    const Rec second = store().createCompany("Acme Builders", "Lee Second", "CO");
    // Names need not be unique: a second company of the same name is a new record whose company
    // field is its own id.
    EXPECT_NE(second.id, company.id);
    EXPECT_EQ(second.company, second.id);
    EXPECT_EQ(second.s("state"), "CO");
    // The new company becomes the current one, with its owner as the current user.
    EXPECT_EQ(store().companyID(), second.id);
    ASSERT_TRUE(store().user());
    EXPECT_EQ(store().user()->s("name"), "Lee Second");
    EXPECT_EQ(store().role(), "Owner");

    const QList<Rec> codes = store().costCodes();
    // Each new company gets 22 default cost codes, in the order of defaultCostCodes.
    ASSERT_EQ(codes.size(), 22);
    EXPECT_EQ(codes.first().s("code"), "01-000");
    EXPECT_EQ(codes.first().s("name"), "General Requirements");
    EXPECT_EQ(codes.last().s("code"), "34-000");
    EXPECT_EQ(codes.last().s("name"), "Transportation / Roadway");
    for (int i = 0; i < 22; ++i) {
        EXPECT_EQ(codes[i].s("code"), DB::defaultCostCodes()[i].first);
        EXPECT_EQ(codes[i].company, second.id);
    }
    EXPECT_EQ(store().list("user").size(), 1);
    // The first company's codes stay under its own id.
    EXPECT_EQ(store().list("cost_code", std::nullopt, std::nullopt, company.id).size(), 22);
    EXPECT_EQ(store().list("company").size(), 2);
}

// Figures from absurd stored values stay defined: sums and products saturate, far dates are none.
TEST_F(Ops, HugeStoredValuesSaturate)
{
    const QString max = "9223372036854775807";
    // The markup is 1e300, and days and number sit at the qint64 maximum.
    const Rec co = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"markup", "1e300"}, {"days", max}, {"number", max}});
    add("co_line", co.id, {{"amount", max}});
    add("co_line", co.id, {{"amount", max}});
    // Two maximum amounts plus the markup overflow, and the total holds at the qint64 maximum.
    EXPECT_EQ(store().coTotals(co).total, std::numeric_limits<qint64>::max());
    store().setCOStatus(co, "approved");
    // 1000 + the maximum number also holds at the maximum.
    EXPECT_EQ(coLines(co).value(0).s("sort"), max);
    const Rec p = reread(project);
    EXPECT_EQ(store().contract(p).projected, std::numeric_limits<qint64>::max());

    add("timecard", "", {{"in", "0"}, {"out", "23:59"}, {"rate", max}});
    add("equip_log", "", {{"equipment", store().add("equipment", "", "", {{"rate", max}}).id}, {"hours", "1e300"}});
    add("po", "", {{"status", "Issued"}});
    // A maximum rate and 1e300 hours hold actual cost at the maximum.
    EXPECT_EQ(store().jobCost(project.id).total.actual, std::numeric_limits<qint64>::max());

    const Rec app = add("pay_app", "", {{"number", "2"}, {"retWork", "1e308"}, {"retMat", "-1e308"}});
    const Rec first = add("pay_app", "", {{"number", "1"}});
    const QString sov = coLines(co).value(0).id;
    store().setPayLine(first, sov, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min());
    store().setPayLine(app, sov, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min());
    const DB::PayAppData d = store().payAppData(reread(app));
    // Previous holds at the maximum, and 1e308 retainage on it holds at the maximum too.
    EXPECT_EQ(d.calc.rows.value(0).line.previous, std::numeric_limits<qint64>::max());
    EXPECT_EQ(d.calc.g702.l5a, std::numeric_limits<qint64>::max());

    const Rec t = add("task", "", {{"duration", max}, {"lag", max}, {"start", "2025-01-01"}});
    add("task", "", {{"duration", "1"}, {"preds", t.id}, {"lag", max}});
    const auto dates = store().scheduleDates(project.id);
    EXPECT_EQ(dates.value(t.id).start, QDate(2025, 1, 1));
    // A duration at the maximum has no finish date, while the start still stands.
    EXPECT_FALSE(dates.value(t.id).finish.isValid());

    // A quantity beyond any number is refused, and nothing is added.
    const Rec est = add("estimate", "", {});
    const Rec a = store().add("assembly", "", "", {{"name", "Big"}});
    store().add("asm_line", "", a.id, {{"qtyPer", "1e300"}});
    // addAssembly returns a refusal, and nothing is added.
    EXPECT_TRUE(store().addAssembly(a, est, 1e300));
    EXPECT_TRUE(store().list("est_line", std::nullopt, est.id).isEmpty());
    // The largest number plus one holds at the maximum.
    EXPECT_EQ(store().nextNumber("co", project.id), std::numeric_limits<qint64>::max());
}
