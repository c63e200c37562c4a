// Project figures: which pay application counts, which invoices and payments, and the figures
// derived from them.
#include "hub/projectfigures.h"
#include "hub_fixture.h"
#include <gtest/gtest.h>
#include <limits>

using HubFixture::add;

namespace {

// One pay application of a case: the text put in its number field, its sort value, and the amount
// of its single pay line.
struct App {
    const char* number;
    int sort;
    qint64 thisPeriod;  // on the one schedule-of-values line
};

// One scenario: its pay applications in creation order and the billed amount expected from them.
struct PayCase {
    const char* name;
    QList<App> apps;
    qint64 billed;  // line 4 of the application that must be taken
};

}  // namespace

// Each case expects the taken application's figure. In the first case that is 2000 + 1000 = 3000,
// because number 9 counts as billed before number 10. In the tie cases the other application of
// the same number adds nothing: 1000 when the first created is taken, 2000 when the one with sort
// -1 is taken.
TEST(ProjectFigures, TheLatestPayApplicationIsTheGreatestNumberFirstListedOnTies)
{
    const QList<PayCase> cases{
        {"10 beats 9 (numbers, not text)", {{"9", 0, 1000}, {"10", 0, 2000}}, 3000},
        {"a tie: the first created wins", {{"5", 0, 1000}, {"5", 0, 2000}}, 1000},
        {"a tie: the lower sort wins", {{"5", 0, 1000}, {"5", -1, 2000}}, 2000},
        {"a number that does not read counts 0", {{"x", 0, 700}}, 700},
    };
    for (const PayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new company for each case, so the applications of earlier cases are not in the
        // project.
        HubFixture::freshCompany();
        const Rec p = HubFixture::project("Harbor", {{"contract", "1000000"}});
        const Rec sov = add("sov_line", p.id, {{"scheduled", "1000000"}});
        for (const App& a : c.apps) {
            // Every application keeps 10 percent of work, so retainage is expected to be a tenth
            // of billed (3000 -> 300).
            const Rec app = add("pay_app", p.id, {{"number", a.number}, {"sort", QString::number(a.sort)}, {"retWork", "10"}});
            // The last argument makes the pay line a child of this application, tied to the single
            // schedule-of-values line.
            add("pay_line", p.id, {{"sov", sov.id}, {"thisPeriod", QString::number(a.thisPeriod)}}, app.id);
        }
        const ProjectFigures f = ProjectFigures::of(p);
        EXPECT_EQ(f.billed, c.billed);
        EXPECT_EQ(f.retainage, c.billed / 10);
    }
}

// Billed adds the pay application's 10000 to the line subtotal of each counted invoice. Paid sums
// only payments whose direction is exactly "Received".
TEST(ProjectFigures, InvoicesNotVoidAddTheirLineSubtotalPaymentsOnlyWhenReceived)
{
    HubFixture::freshCompany();
    const Rec p = HubFixture::project("Harbor", {{"contract", "500000"}});
    // One pay application (line 4 = 10,000) and invoices billed beside it.
    const Rec sov = add("sov_line", p.id, {{"scheduled", "500000"}});
    const Rec app = add("pay_app", p.id, {{"number", "1"}});
    add("pay_line", p.id, {{"sov", sov.id}, {"thisPeriod", "10000"}}, app.id);
    // The status is compared exactly. Only "Void" drops an invoice; lowercase "void" and a missing
    // status (empty text) still count.
    const QList<QPair<QString, bool>> statuses{
        {"Void", false}, {"Draft", true}, {"Sent", true}, {"Paid", true}, {"", true}, {"void", true}};
    qint64 expected = 10000;
    for (const auto& [status, counts] : statuses) {
        QMap<QString, QString> f{{"tax", "8"}, {"ret", "10"}};
        if (!status.isEmpty())
            f.insert("status", status);
        const Rec inv = add("invoice", p.id, f);
        add("inv_line", p.id, {{"qty", "2.5"}, {"unitPrice", "333"}}, inv.id);  // 832.5 -> 833 cents
        add("inv_line", p.id, {{"qty", "1"}, {"unitPrice", "1000"}}, inv.id);
        // Each counted invoice adds 833 + 1000 = 1833, and its tax of 8 and retainage of 10 are
        // not in it: 10000 + 5 * 1833 = 19165.
        expected += counts ? 1833 : 0;
    }
    // Only these two count: 4000 + 250 = 4250. "Paid out", lowercase "received" and a payment with
    // no direction are left out.
    add("payment", p.id, {{"direction", "Received"}, {"amount", "4000"}});
    add("payment", p.id, {{"direction", "Received"}, {"amount", "250"}});
    add("payment", p.id, {{"direction", "Paid out"}, {"amount", "9999"}});
    add("payment", p.id, {{"direction", "received"}, {"amount", "7777"}});
    add("payment", p.id, {{"amount", "5555"}});

    const ProjectFigures f = ProjectFigures::of(p);
    EXPECT_EQ(f.billed, expected);
    EXPECT_EQ(f.paid, 4250);
}

TEST(ProjectFigures, AProjectWithoutBillingStillHasItsCostAndBudget)
{
    HubFixture::freshCompany();
    const Rec p = HubFixture::project("Quiet", {{"contract", "100000"}});
    add("budget_line", p.id, {{"original", "150000"}});
    add("expense", p.id, {{"amount", "5000"}});
    // An amount that does not read adds nothing, so cost stays 5000.
    add("expense", p.id, {{"amount", "not a number"}});
    // A pending owner change order shows in the contract, an approved one revises it.
    const Rec pending = add("co", p.id, {{"kind", "owner"}, {"status", "pending"}});
    add("co_line", p.id, {{"amount", "700"}}, pending.id);
    const ProjectFigures f = ProjectFigures::of(p);
    EXPECT_EQ(f.billed, 0);
    EXPECT_EQ(f.retainage, 0);
    EXPECT_EQ(f.paid, 0);
    EXPECT_EQ(f.cost, 5000);
    EXPECT_EQ(f.budget, 150000);
    // The pending change order leaves the revised contract at 100000.
    EXPECT_EQ(f.contract.revised, 100000);
    EXPECT_EQ(f.contract.pending, 700);
    // Revised contract less budget: 100000 - 150000 = -50000. The cost of 5000 does not enter it.
    EXPECT_EQ(f.margin(), -50000);
}

TEST(ProjectFigures, BilledFractionStaysFinite)
{
    struct Case {
        qint64 revised, billed;
        double fraction;
        const char* pct;
        const char* shown;  // billedPercent(): what the card, the reports and the summary print
    };
    // Fraction is billed over revised, e.g. 45000 / 100000 = 0.45, and 0 when revised is 0. A
    // negative billed gives a negative share.
    const QList<Case> cases{
        {0, 5000, 0, "0.0%", "0.0%"},                  // revised 0: 0, whatever was billed
        {100000, 45000, 0.45, "45.0%", "45.0%"},
        {100000, 130000, 1.3, "130.0%", "130.0%"},
        {100000, -2000, -0.02, "-2.0%", "-2.0%"},
        {1, std::numeric_limits<qint64>::max() - 1, 9.223372036854775806e18, "1,000,000,000,000.0%",
         "1,000,000,000,000.0%"},  // the limit, not garbage
        // A saturated amount stands for one beyond the range: it has no share to show, and the
        // percentage reads as its amount does.
        {1, std::numeric_limits<qint64>::max(), 0, "0.0%", "Too large"},
        {std::numeric_limits<qint64>::min(), 5000, 0, "0.0%", "Too large"},
        {100000, std::numeric_limits<qint64>::min(), 0, "0.0%", "Too large"},
        {0, std::numeric_limits<qint64>::max(), 0, "0.0%", "Too large"},
    };
    for (const Case& c : cases) {
        // A default set of figures with only the revised contract and billed set, so no store is
        // read.
        ProjectFigures f;
        f.contract.revised = c.revised;
        f.billed = c.billed;
        EXPECT_DOUBLE_EQ(f.billedFraction(), c.fraction);
        // The thousands separators come from the United States English locale the fixture sets as
        // default.
        EXPECT_EQ(percentOneDecimal(f.billedFraction()), QString::fromLatin1(c.pct));
        // The amounts at the type's limits (billed at the maximum or minimum, revised at the
        // minimum) print "Too large". One below the maximum prints as a percentage.
        EXPECT_EQ(f.billedPercent(), QString::fromLatin1(c.shown)) << c.revised << " " << c.billed;
    }
    // Revised at the minimum less a budget of 1 would fall below the range, so margin is expected
    // to stay at the minimum.
    ProjectFigures f;
    f.contract.revised = std::numeric_limits<qint64>::min();
    f.budget = 1;
    EXPECT_EQ(f.margin(), std::numeric_limits<qint64>::min());  // saturates
}
