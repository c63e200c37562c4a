/*
 * Works out one project's money snapshot from its records: the contract summary, the cumulative
 * billing and retainage of the latest pay application plus the subtotals of invoices not void, the
 * payments received, and the job cost. The share and percentage helpers turn an out-of-range
 * amount or a non-finite quotient into "Too large" or 0 rather than a misleading figure.
 */
#include "hub/projectfigures.h"
#include "store/amountbounds.h"
#include "store/money.h"
#include "store/fmt.h"
#include <cmath>

namespace {
const QString kNumberField = QStringLiteral("number");
}

// Only a strictly greater number replaces the one kept, so among equals the first in list order
// wins: numbers 2, 5, 5 pick the first 5.
const Rec* latestPayApp(const DB& db, const QString& projectId)
{
    const Rec* latest = nullptr;
    qint64 best = 0;
    for (const Rec* a : db.listRefs(QStringLiteral("pay_app"), projectId)) {
        const qint64 n = a->i(kNumberField);
        if (!latest || n > best) {
            latest = a;
            best = n;
        }
    }
    return latest;
}

ProjectFigures ProjectFigures::of(const Rec& p, const DB& db)
{
    ProjectFigures f;
    f.contract = db.contract(p);
    if (const Rec* latest = latestPayApp(db, p.id)) {
        // Line 4 is cumulative: it already holds what the earlier applications billed.
        const Calc::G702 g = db.payAppData(*latest, 0).calc.g702;
        f.billed = g.l4;
        f.retainage = g.l5;
    }
    // The totals are added through Cents::Sum rather than plain qint64 addition; value() writes
    // each total back to the figures.
    Cents::Sum billed, paid;
    billed += f.billed;
    // A void invoice adds nothing; an invoice of any other status adds its line subtotal.
    for (const Rec* inv : db.listRefs(QStringLiteral("invoice"), p.id))
        if (inv->s(QStringLiteral("status")) != QLatin1String("Void"))
            billed += db.invoiceTotals(*inv).subtotal;
    // Only payments whose direction is "Received" count as paid.
    for (const Rec* pay : db.listRefs(QStringLiteral("payment"), p.id))
        if (pay->s(QStringLiteral("direction")) == QLatin1String("Received"))
            paid += pay->i(QStringLiteral("amount"));
    f.billed = billed.value();
    f.paid = paid.value();
    const Calc::JobCost jc = db.jobCost(p.id);
    f.cost = jc.total.actual;
    f.budget = jc.total.budget;
    return f;
}

bool ProjectFigures::billedBeyond() const { return Cents::beyond(billed) || Cents::beyond(contract.revised); }

double ProjectFigures::billedFraction() const
{
    // An amount beyond the range (a saturated one) has no share to show: 0, as for no contract.
    if (contract.revised == 0 || billedBeyond())
        return 0;
    // For example, 45,000 billed on a revised contract of 100,000 gives 0.45, shown as "45.0%".
    const double v = double(billed) / double(contract.revised);
    return std::isfinite(v) ? v : 0;
}

QString ProjectFigures::billedPercent() const
{
    return billedBeyond() ? Money::tooLarge() : percentOneDecimal(billedFraction());
}

qint64 ProjectFigures::margin() const { return Cents::sub(contract.revised, budget); }

QString percentOneDecimal(double fraction)
{
    // The finite check comes before the clamp because std::clamp lets NaN through; after it the
    // value stays within ±1e12 percent.
    double pct = fraction * 100.0;
    if (!std::isfinite(pct))
        pct = 0;
    // Beyond a trillion percent the digits say nothing more; keep the text bounded.
    constexpr double limit = 1e12;
    pct = std::clamp(pct, -limit, limit);
    return Fmt::percent(pct, 1);
}
