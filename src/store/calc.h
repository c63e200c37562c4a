#pragma once
// The construction-finance calculations: pure functions of plain values, no store access.
// Money is 64-bit whole cents; every product or percentage is computed in double precision in the
// written order and rounded half away from zero (Cents::round / Cents::pct); sums saturate.
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace Calc {

// One priced line: quantity and unit price in cents.
struct Line {
    double qty = 0;
    qint64 unit = 0;
};

struct EstimateTotals {
    qint64 subtotal = 0, markup = 0, tax = 0, total = 0;
};

struct InvoiceTotals {
    qint64 subtotal = 0, tax = 0, retainage = 0, amountDue = 0;
};

struct COTotals {
    qint64 subtotal = 0, markup = 0, total = 0;
};

struct ContractCO {
    QString status;
    qint64 total = 0;
    qint64 days = 0;
};

struct ContractSummary {
    qint64 original = 0, approved = 0, pending = 0, revised = 0, projected = 0;
    qint64 daysAdded = 0;
    bool operator==(const ContractSummary&) const = default;
};

struct BudgetCOLine {
    QString code;  // cost-code record id, "" when none
    qint64 amount = 0;
    QString status;  // status of the line's change order
};

struct BudgetRow {
    qint64 original = 0, approved = 0, pending = 0, revised = 0, projected = 0;
    bool operator==(const BudgetRow&) const = default;
};

struct BudgetSummary {
    QStringList order;                // cost-code ids in order of first appearance
    QHash<QString, BudgetRow> rows;   // by cost-code id
    BudgetRow total;                  // column sums
};

struct Bid {
    QString bidder;
    qint64 base = 0;
    qint64 plugs = 0;
    qint64 total() const;
};

struct BidLevel {
    QList<Bid> ranked;
    qint64 spread = 0;
    std::optional<Bid> low;
};

struct Compliance {
    QString status;  // "missing", "expired", "expiring", "ok"
    qint64 days = 0;
};

// Job cost: one row per cost code.
struct CostRow {
    qint64 budget = 0, committed = 0, actual = 0;
    bool operator==(const CostRow&) const = default;
};

struct JobCost {
    QStringList order;
    QHash<QString, CostRow> rows;
    CostRow total;
};

// Pay applications (G702 / G703).
struct PayLine {
    qint64 scheduled = 0, previous = 0, thisPeriod = 0, stored = 0;
};

struct PayRow {
    PayLine line;
    qint64 completed = 0;
    double pct = 0;  // percent complete, one decimal
    qint64 balance = 0;
    qint64 retWork = 0;
    qint64 retMat = 0;
};

struct PayTotals {
    qint64 scheduled = 0, previous = 0, thisPeriod = 0, stored = 0;
    qint64 completed = 0, balance = 0, retWork = 0, retMat = 0;
};

struct G702 {
    qint64 l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5a = 0, l5b = 0, l5 = 0, l6 = 0, l7 = 0, l8 = 0, l9 = 0;
    bool operator==(const G702&) const = default;
};

struct PayApp {
    QList<PayRow> rows;
    PayTotals totals;
    G702 g702;
};

// Schedule forward pass.
struct Task {
    QString id;
    qint64 duration = 1;
    QStringList preds;
    qint64 lag = 0;
    std::optional<qint64> fixedStart;  // day offset from the anchor day
};

struct Span {
    qint64 start = 0, finish = 0;  // day offsets; finish is the day after the last day
    bool operator==(const Span&) const = default;
};

struct DaySpan {
    QDate start, finish;
    bool operator==(const DaySpan&) const = default;
};

// round(qty × unit): the amount of one priced line.
qint64 lineAmount(double qty, qint64 unit);
// The sum of the line amounts, each line rounded by itself.
qint64 linesTotal(const QList<Line>& lines);

EstimateTotals estimateTotals(const QList<Line>& lines, double markupPct, double taxPct);
InvoiceTotals invoiceTotals(const QList<Line>& lines, double taxPct, double retPct);
// A change order: the sum of its line amounts plus the markup on that sum.
COTotals coTotals(const QList<qint64>& amounts, double markupPct);

ContractSummary contractSummary(qint64 original, const QList<ContractCO>& cos);
BudgetSummary budgetSummary(const QList<QPair<QString, qint64>>& lines, const QList<BudgetCOLine>& coLines);

BidLevel levelBids(const QList<Bid>& bids);

// Calendar days from the local day of `now` to the local day of `expires` (instants in seconds
// since 1970): "missing", "expired", "expiring" (0..warnDays) or "ok".
Compliance complianceStatus(std::optional<double> expires, double now, qint64 warnDays);

// Worked hours of a shift ("7:00" to "15:30"), overnight shifts wrap once, two decimals.
double shiftHours(const QString& in, const QString& out, qint64 breakMin);

// The states whose lien waivers need the state's statutory form (upper case).
const QSet<QString>& statutoryWaiverStates();

// One G703 row from its line and the two retainage percentages.
PayRow payRow(const PayLine& line, double retWorkPct, double retMatPct);
// Every figure of one application: rows, totals and G702 lines. `contract` is the original contract
// (line 1), `approvedCOs` the approved owner change orders (line 2), `previousL6` line 6 of the
// previous application (line 7; 0 when there is none).
PayApp payApp(const QList<PayLine>& lines, double retWorkPct, double retMatPct, qint64 contract,
              qint64 approvedCOs, qint64 previousL6);

// Shares `total` out over groups in proportion to their costs (which add up to `subtotal`): each
// share rounded by itself, the last group takes what the rounding leaves so the shares add up to
// `total` exactly; all shares but the last are 0 when the subtotal is 0.
QList<qint64> shareOut(const QList<qint64>& costs, qint64 subtotal, qint64 total);

// Shares `total` out over the parts in proportion to them, in whole cents, so that the shares add
// up to `total` exactly and each lies within a cent of its exact share (total x part / the parts'
// sum): every share is rounded down and the cents that leaves go one each to the shares that lost
// the most by it, the first of equal ones first. So a share keeps its own nearest cent wherever
// the sum allows. Parts that add up to 0 are given back as they are.
QList<qint64> apportion(const QList<qint64>& parts, qint64 total);

// round(value × 100) / 100: a quantity kept to two decimals.
double round2(double value);

// Forward pass of finish-to-start dependencies over day offsets. One entry per distinct id; the
// first task of a repeated id counts; cycles are cut where they close (that predecessor counts as
// finishing on day 0).
QHash<QString, Span> schedule(const QList<Task>& tasks);

}  // namespace Calc
