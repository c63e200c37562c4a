// The pure calculations: document totals, contract, budget, bids, compliance, shifts, pay
// applications, estimate shares and the schedule forward pass.
#include "store/calc.h"
#include "store/rec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Calc;

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
}

TEST(CalcTotals, LineAmountRoundsEachLineHalfAwayFromZero)
{
    struct Case { double qty; qint64 unit; qint64 want; };
    const Case cases[] = {
        {2.5, 333, 833},   // 832.5
        {0.5, 1, 1},
        {-0.5, 1, -1},
        {1.5, -1, -2},
        {3, 0, 0},
        {0.125, 100, 13},  // 12.5
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineAmount(c.qty, c.unit), c.want) << c.qty << " x " << c.unit;
    // Two lines of 0.5 at 1 cent round by themselves: 2, not round(1.0) = 1.
    EXPECT_EQ(linesTotal({{0.5, 1}, {0.5, 1}}), 2);
}

// A line's amount is the quantity as written times the price, worked out in whole numbers: a
// double's product loses the last cents of a large amount and turns 1.005 x $1.00 into 100.4999.
TEST(CalcTotals, LineAmountIsExact)
{
    struct Case { double qty; qint64 unit; qint64 want; };
    const Case cases[] = {
        {99999999, 9999999999, 999999989900000001},  // $9,999,999,899,000,000.01
        {-99999999, 9999999999, -999999989900000001},
        {99999999, -9999999999, -999999989900000001},
        {1.005, 100, 101},                           // 100.5
        {-1.005, 100, -101},
        {0.1, 3, 0},                                 // 0.3
        {0.15, 10, 2},                               // 1.5
        {2.675, 100, 268},                           // 267.5: the double 2.675 is below it
        {123456.78, 987654321, 121932622223746},     // 121932622223746.38
        {1e-30, kMax, 0},
        {1e17, 1, 100000000000000000},
        {1e20, 1000, kMax},
        {-1e20, 1000, kMin},
        {1, kMin, kMin},
        {std::numeric_limits<double>::infinity(), -1, kMin},
        {std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineAmount(c.qty, c.unit), c.want) << c.qty << " x " << c.unit;
}

TEST(CalcTotals, EstimateTaxesTheMarkedUpAmount)
{
    const EstimateTotals none = estimateTotals({}, 10, 10);
    EXPECT_EQ(none.subtotal, 0);
    EXPECT_EQ(none.total, 0);

    const EstimateTotals t = estimateTotals({{1, 1005}}, 10, 10);
    EXPECT_EQ(t.subtotal, 1005);
    EXPECT_EQ(t.markup, 101);  // 100.5
    EXPECT_EQ(t.tax, 111);     // 10 % of 1106 = 110.6
    EXPECT_EQ(t.total, 1217);
}

TEST(CalcTotals, InvoiceHoldsRetainageOnTheSubtotalOnly)
{
    const InvoiceTotals t = invoiceTotals({{4, 2500}}, 8.25, 10);
    EXPECT_EQ(t.subtotal, 10000);
    EXPECT_EQ(t.tax, 825);
    EXPECT_EQ(t.retainage, 1000);
    EXPECT_EQ(t.amountDue, 9825);
}

TEST(CalcTotals, ChangeOrderMarkup)
{
    struct Case { QList<qint64> amounts; double markup; qint64 sub, mk, total; };
    const Case cases[] = {
        {{}, 10, 0, 0, 0},
        {{1000, 2345}, 15, 3345, 502, 3847},  // 501.75
        {{-1005}, 10, -1005, -101, -1106},    // -100.5 away from zero
        {{100000, 50000}, 10, 150000, 15000, 165000},
    };
    for (const Case& c : cases) {
        const COTotals t = coTotals(c.amounts, c.markup);
        EXPECT_EQ(t.subtotal, c.sub);
        EXPECT_EQ(t.markup, c.mk);
        EXPECT_EQ(t.total, c.total);
    }
}

TEST(CalcContract, CountsApprovedAndPendingByExactStatus)
{
    const ContractSummary s = contractSummary(
        100000, {{"approved", 3300, 5}, {"pending", 700, 5}, {"Approved", 999, 9}, {"rejected", 50, 1}, {"void", 5, 1}, {"", 1, 1}});
    EXPECT_EQ(s, (ContractSummary{100000, 3300, 700, 103300, 104000, 5}));

    const ContractSummary bare = contractSummary(5000, {});
    EXPECT_EQ(bare, (ContractSummary{5000, 0, 0, 5000, 5000, 0}));
}

TEST(CalcBudget, RowsInOrderOfFirstAppearance)
{
    const BudgetSummary b = budgetSummary({{"A", 1000}, {"", 200}, {"A", 500}},
                                          {{"B", 300, "pending"}, {"A", 100, "approved"}, {"C", 999, "rejected"},
                                           {"", 50, "approved"}});
    EXPECT_EQ(b.order, (QStringList{"A", "", "B", "C"}));
    EXPECT_EQ(b.rows["A"], (BudgetRow{1500, 100, 0, 1600, 1600}));
    EXPECT_EQ(b.rows[""], (BudgetRow{200, 50, 0, 250, 250}));
    EXPECT_EQ(b.rows["B"], (BudgetRow{0, 0, 300, 0, 300}));
    EXPECT_EQ(b.rows["C"], (BudgetRow{}));  // only a rejected order names it: a row of zeros
    EXPECT_EQ(b.total, (BudgetRow{1700, 150, 300, 1850, 2150}));

    const BudgetSummary empty = budgetSummary({}, {});
    EXPECT_TRUE(empty.order.isEmpty());
    EXPECT_EQ(empty.total, BudgetRow{});
}

TEST(CalcBids, RankedByTotalThenBidder)
{
    const BidLevel r = levelBids({{"zeta", 1000, 0}, {"alpha", 900, 100}, {"low", 1200, -500}, {"high", 5000, 0}});
    ASSERT_EQ(r.ranked.size(), 4);
    EXPECT_EQ(r.ranked[0].bidder, "low");  // negative plugs lower the total
    EXPECT_EQ(r.ranked[1].bidder, "alpha");
    EXPECT_EQ(r.ranked[2].bidder, "zeta");
    EXPECT_EQ(r.ranked[3].bidder, "high");
    EXPECT_EQ(r.spread, 5000 - 700);
    ASSERT_TRUE(r.low);
    EXPECT_EQ(r.low->bidder, "low");

    const BidLevel one = levelBids({{"only", 10, 5}});
    EXPECT_EQ(one.spread, 0);
    EXPECT_EQ(one.low->bidder, "only");

    const BidLevel none = levelBids({});
    EXPECT_TRUE(none.ranked.isEmpty());
    EXPECT_EQ(none.spread, 0);
    EXPECT_FALSE(none.low);
}

TEST(CalcCompliance, CalendarDaysAgainstWarningWindow)
{
    const QDate today = QDate::currentDate();
    const double now = DateFmt::startOf(today) + 15 * 3600;  // mid-afternoon
    struct Case { int offset; double hour; QString status; };
    const Case cases[] = {
        {0, 23.5, "expiring"}, {30, 0.1, "expiring"}, {31, 12, "ok"}, {-1, 23.9, "expired"},
    };
    for (const Case& c : cases) {
        const double exp = DateFmt::startOf(today.addDays(c.offset)) + c.hour * 3600;
        const Compliance r = complianceStatus(exp, now, 30);
        EXPECT_EQ(r.status, c.status) << c.offset;
        EXPECT_EQ(r.days, c.offset);
    }
    const Compliance missing = complianceStatus(std::nullopt, now, 30);
    EXPECT_EQ(missing.status, "missing");
    EXPECT_EQ(missing.days, 0);
}

TEST(CalcShift, WorkedHours)
{
    struct Case { const char* in; const char* out; qint64 brk; double want; };
    const Case cases[] = {
        {"7:00", "15:30", 30, 8.0},
        {"22:00", "6:00", 0, 8.0},  // past midnight
        {"08:00", "08:00", 0, 0},
        {"8:00", "9:00", 90, 0},    // break longer than the span
        {"7:20", "7:27", 0, 0.12},
        {"", "", 0, 0},
        {"7", "7:75", 0, 1.25},     // not held to 23 and 59
        {" 7 : 00 ", "15:00", 0, 8.0},
        {"x:00", "1:00", 0, 1.0},   // an unreadable piece counts as 0
        {"::7::30", "8", 0, 0.5},   // empty pieces dropped
        {"99999999999999999999:00", "2:00", 0, 2.0},  // beyond 64 bits: 0
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(shiftHours(c.in, c.out, c.brk), c.want) << c.in << " - " << c.out;
}

TEST(CalcWaivers, StatutoryStates)
{
    const QSet<QString>& s = statutoryWaiverStates();
    EXPECT_EQ(s.size(), 11);
    EXPECT_TRUE(s.contains("TX"));
    EXPECT_TRUE(s.contains("CA"));
    EXPECT_FALSE(s.contains("tx"));
    EXPECT_FALSE(s.contains("CO"));
}

TEST(CalcPayApp, TwoApplicationsWithRetainageOnWorkAndStoredMaterial)
{
    // Contract 15,000.00; lines of 10,000.00 and 5,000.00; retainage 10 on work, 5 on stored.
    const PayApp a1 = payApp({{1000000, 0, 400000, 50000}, {500000, 0, 100000, 0}}, 10, 5, 1500000, 0, 0);
    ASSERT_EQ(a1.rows.size(), 2);
    EXPECT_EQ(a1.rows[0].completed, 450000);
    EXPECT_DOUBLE_EQ(a1.rows[0].pct, 45.0);
    EXPECT_EQ(a1.rows[0].balance, 550000);
    EXPECT_EQ(a1.rows[0].retWork, 40000);
    EXPECT_EQ(a1.rows[0].retMat, 2500);
    EXPECT_EQ(a1.rows[1].completed, 100000);
    EXPECT_DOUBLE_EQ(a1.rows[1].pct, 20.0);
    EXPECT_EQ(a1.rows[1].balance, 400000);
    EXPECT_EQ(a1.rows[1].retWork, 10000);
    EXPECT_EQ(a1.rows[1].retMat, 0);
    EXPECT_EQ(a1.g702, (G702{1500000, 0, 1500000, 550000, 50000, 2500, 52500, 497500, 0, 497500, 1002500}));

    // Application 2: stored material of application 1 is not carried into previous.
    const PayApp a2 = payApp({{1000000, 400000, 200000, 0}, {500000, 100000, 0, 0}}, 10, 5, 1500000, 0, a1.g702.l6);
    EXPECT_EQ(a2.rows[0].completed, 600000);
    EXPECT_EQ(a2.rows[0].retWork, 60000);
    EXPECT_EQ(a2.rows[1].completed, 100000);
    EXPECT_EQ(a2.rows[1].retWork, 10000);
    EXPECT_EQ(a2.g702.l4, 700000);
    EXPECT_EQ(a2.g702.l5, 70000);
    EXPECT_EQ(a2.g702.l6, 630000);
    EXPECT_EQ(a2.g702.l7, 497500);
    EXPECT_EQ(a2.g702.l8, 132500);
    EXPECT_EQ(a2.g702.l9, 870000);
    EXPECT_EQ(a2.totals.previous, 500000);
    EXPECT_EQ(a2.totals.scheduled, 1500000);

    const PayApp empty = payApp({}, 10, 5, 0, 0, 0);
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_EQ(empty.g702, G702{});
}

TEST(CalcPayApp, RowPercentAndRetainageRounding)
{
    struct Case { PayLine line; double pct; qint64 balance; };
    const Case cases[] = {
        {{0, 0, 500, 0}, 0.0, -500},      // nothing scheduled: 0 percent
        {{3, 0, 1, 0}, 33.3, 2},
        {{100, 0, 150, 0}, 150.0, -50},   // billed beyond the schedule
        {{-100, 0, 50, 0}, -50.0, -150},
    };
    for (const Case& c : cases) {
        const PayRow r = payRow(c.line, 0, 0);
        EXPECT_DOUBLE_EQ(r.pct, c.pct);
        EXPECT_EQ(r.balance, c.balance);
    }
    EXPECT_EQ(payRow({0, 0, 1010, 0}, 5, 0).retWork, 51);    // 50.5
    EXPECT_EQ(payRow({0, 0, -1010, 0}, 5, 0).retWork, -51);  // -50.5
    EXPECT_EQ(payRow({0, 1000, 10, 1010}, 5, 5).retMat, 51);
    EXPECT_EQ(payRow({0, 1000, 10, 1010}, 5, 5).retWork, 51);  // previous + this period
}

TEST(CalcShare, LastGroupTakesTheRoundingRemainder)
{
    EXPECT_EQ(shareOut({100, 100, 100}, 300, 323), (QList<qint64>{108, 108, 107}));
    EXPECT_EQ(shareOut({70000, 30000}, 100000, 115000), (QList<qint64>{80500, 34500}));
    EXPECT_EQ(shareOut({500, -500}, 0, 0), (QList<qint64>{0, 0}));
    EXPECT_EQ(shareOut({500, -500, 7}, 0, 9), (QList<qint64>{0, 0, 9}));
    EXPECT_TRUE(shareOut({}, 0, 0).isEmpty());
}

// The markup shared out over a proposal's lines: the shares add up to the total exactly and each
// is within a cent of its exact share, the cents going to the largest remainders.
TEST(CalcShare, ApportionKeepsTheSumAndEachShareWithinACent)
{
    struct Case { QList<qint64> parts; qint64 total; QList<qint64> want; };
    const Case cases[] = {
        {{1010, 1010, 1010}, 3485, {1162, 1162, 1161}},       // 1161.67 each
        {{246912, 753088}, 1150000, {283949, 866051}},        // 283948.8 rounds as by itself
        {{100, 100, 100}, 323, {108, 108, 107}},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 15, {2, 2, 2, 2, 2, 1, 1, 1, 1, 1}},
        {{2, 1}, 2, {1, 1}},                                  // 1.33 and 0.67: the cent goes to the larger remainder, not the first or the last line
        {{-1005, 2010}, 1106, {-1106, 2212}},                 // a credit line shares the markup too
        {{500, -500}, 0, {500, -500}},                        // nothing to share: as they are
        {{kMax, kMax}, kMax, {kMax / 2 + 1, kMax / 2}},
        {{}, 0, {}},
        {{kMax, kMax, kMin, kMin + 3}, kMax, {kMax, kMax, kMin, kMin}},  // shares beyond the range
    };
    for (const Case& c : cases) {
        const QList<qint64> got = apportion(c.parts, c.total);
        EXPECT_EQ(got, c.want) << c.total;
    }
    // Many small lines: shareOut's last line would take every line's rounding.
    QList<qint64> parts(200, 1);
    parts.append(100000);
    const QList<qint64> shares = apportion(parts, 115230);
    qint64 sum = 0;
    for (qsizetype i = 0; i < shares.size(); ++i) {
        sum += shares[i];
        const double exact = double(parts[i]) * 115230.0 / 100200.0;
        EXPECT_LT(std::fabs(double(shares[i]) - exact), 1.0) << i;
    }
    EXPECT_EQ(sum, 115230);
}

TEST(CalcShare, Round2)
{
    // A quantity beyond the 64-bit range keeps its digits (it was once held at that range's bound).
    EXPECT_EQ(round2(1e20), 1e20);
    EXPECT_EQ(round2(-1e300), -1e300);
    EXPECT_DOUBLE_EQ(round2(0.125), 0.13);
    EXPECT_DOUBLE_EQ(round2(-0.125), -0.13);
    EXPECT_DOUBLE_EQ(round2(7.5), 7.5);
}

namespace {
Task task(const QString& id, qint64 dur, QStringList preds = {}, qint64 lag = 0, std::optional<qint64> fixed = {})
{
    return Task{id, dur, preds, lag, fixed};
}
}

TEST(CalcSchedule, ForwardPass)
{
    struct Case { const char* name; QList<Task> tasks; QHash<QString, Span> want; };
    const QList<Case> cases = {
        {"chain", {task("A", 5), task("B", 2, {"A"})}, {{"A", {0, 5}}, {"B", {5, 7}}}},
        {"lag", {task("A", 5), task("B", 2, {"A"}, 2)}, {{"A", {0, 5}}, {"B", {7, 9}}}},
        {"fixed later", {task("A", 5), task("B", 2, {"A"}, 0, 17)}, {{"A", {0, 5}}, {"B", {17, 19}}}},
        {"fixed earlier", {task("A", 5), task("B", 2, {"A"}, 0, 1)}, {{"A", {0, 5}}, {"B", {5, 7}}}},
        {"negative lag floors at 0", {task("A", 1), task("B", 2, {"A"}, -5)}, {{"A", {0, 1}}, {"B", {0, 2}}}},
        {"negative fixed", {task("A", 3, {}, 0, -4)}, {{"A", {-4, -1}}}},
        {"unknown predecessor", {task("B", 2, {"nope"})}, {{"B", {0, 2}}}},
        {"predecessor later in input", {task("B", 2, {"A"}), task("A", 4)}, {{"A", {0, 4}}, {"B", {4, 6}}}},
        {"latest predecessor wins", {task("A", 3), task("B", 9), task("C", 1, {"A", "B"}, 1)},
         {{"A", {0, 3}}, {"B", {0, 9}}, {"C", {10, 11}}}},
        {"two-task cycle", {task("A", 3, {"B"}, 1), task("B", 2, {"A"}, 4)}, {{"B", {4, 6}}, {"A", {7, 10}}}},
        {"self", {task("A", 3, {"A"}, 2, 1)}, {{"A", {2, 5}}}},
        {"duplicate ids", {task("A", 3), task("A", 9)}, {{"A", {0, 3}}}},
        {"zero duration passed through", {task("A", 0)}, {{"A", {0, 0}}}},
        {"negative duration counts as 0", {task("A", -3)}, {{"A", {0, 0}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(schedule(c.tasks), c.want) << c.name;
}

TEST(CalcSchedule, LongChainNeedsNoDeepRecursion)
{
    QList<Task> tasks;
    const int n = 200000;
    for (int i = n - 1; i >= 0; --i)  // last task first, so the whole chain is walked from the top
        tasks.append(task(QString::number(i), 1, i ? QStringList{QString::number(i - 1)} : QStringList{}));
    const auto r = schedule(tasks);
    EXPECT_EQ(r.size(), n);
    EXPECT_EQ(r.value(QString::number(n - 1)), (Span{n - 1, n}));
}

// Figures never overflow: products and sums beyond 64 bits saturate instead of wrapping.
TEST(CalcOverflow, ProductsAndSumsSaturate)
{
    EXPECT_EQ(lineAmount(1e300, 1), kMax);
    EXPECT_EQ(lineAmount(-1e300, 1), kMin);
    EXPECT_EQ(lineAmount(std::nan(""), 100), 0);
    EXPECT_EQ(linesTotal({{1, kMax}, {1, kMax}}), kMax);
    EXPECT_EQ(linesTotal({{1, kMin}, {1, -5}}), kMin);

    const EstimateTotals e = estimateTotals({{1, kMax}}, 50, 50);
    EXPECT_EQ(e.total, kMax);
    const InvoiceTotals inv = invoiceTotals({{1, kMin}}, 10, -10);
    EXPECT_EQ(inv.amountDue, kMin);
    EXPECT_EQ(coTotals({kMax, 1}, 1e300).total, kMax);
    EXPECT_EQ(contractSummary(kMax, {{"approved", kMax, kMax}}).projected, kMax);

    const PayRow r = payRow({kMin, kMax, kMax, kMax}, 1e308, 1e308);
    EXPECT_EQ(r.completed, kMax);
    EXPECT_EQ(r.balance, kMin);
    EXPECT_EQ(r.retWork, kMax);
    const PayApp p = payApp({{kMax, kMax, 0, 0}, {kMax, kMax, 0, 0}}, 0, 0, kMax, kMax, kMin);
    EXPECT_EQ(p.g702.l3, kMax);
    EXPECT_EQ(p.g702.l8, kMax);

    EXPECT_DOUBLE_EQ(shiftHours("99999999999999999999999:00", "0", 0), 0.0);
    EXPECT_TRUE(std::isfinite(shiftHours("0", "99999999999999999999999", kMin)));
    EXPECT_EQ(schedule({task("A", kMax, {}, 0, kMax)}).value("A").finish, kMax);
    EXPECT_EQ(shareOut({1, 1}, 2, kMax).size(), 2);
}

// A retainage row that saturates keeps its column total at the bound, and the G702 lines built
// on that total follow it, so the summary never contradicts the rows it adds up.
TEST(CalcOverflow, SaturatedRowsCarryIntoTotalsAndG702)
{
    const PayApp p = payApp({{1000000, 400000, 100000, 0}, {500000, 100000, 0, 0}, {200000, 0, -50000, 0}},
                            1e300, 5, 1500000, 0, 450000);
    ASSERT_EQ(p.rows.size(), 3);
    EXPECT_EQ(p.rows[0].retWork, kMax);
    EXPECT_EQ(p.rows[1].retWork, kMax);
    EXPECT_EQ(p.rows[2].retWork, kMin);
    EXPECT_EQ(p.totals.retWork, kMax);
    EXPECT_EQ(p.g702.l5a, kMax);
    EXPECT_EQ(p.g702.l5, kMax);
    EXPECT_EQ(p.g702.l6, kMin);
    EXPECT_EQ(p.g702.l8, kMin);
    EXPECT_EQ(p.g702.l9, kMax);
    // The columns that did not saturate add up as always.
    EXPECT_EQ(p.totals.completed, 550000);
    EXPECT_EQ(p.totals.balance, 1150000);
    EXPECT_EQ(p.g702.l4, 550000);
}
