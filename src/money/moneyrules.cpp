/*
 * Turns figures the store already computed into what the money screens show: percentages, the lock
 * rule, application order and selection, the fields of a new application or lien waiver, fill
 * amounts and job-cost ratios. Each function reads only its arguments. Saturating arithmetic comes
 * from Cents, and where Cents::beyond flags an amount, Money::tooLarge is shown instead of a
 * percentage.
 */
#include "moneyrules.h"
#include "records/badges.h"
#include "store/amountbounds.h"
#include "store/money.h"
#include "store/fmt.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MoneyRules {

QString pct(double percent)
{
    // NaN or infinity, such as a ratio over zero, is shown as 0 rather than passed to the
    // formatter.
    if (!std::isfinite(percent))
        percent = 0;
    return Fmt::percent(percent, 1);
}

bool locked(const QString& status)
{
    return status == QLatin1String("approved") || status == QLatin1String("paid");
}

QList<Rec> ordered(QList<Rec> apps)
{
    // stable_sort keeps list order among equal numbers, so two applications numbered 3 stay in the
    // order given.
    std::stable_sort(apps.begin(), apps.end(), [](const Rec& a, const Rec& b) {
        return a.i(QStringLiteral("number")) < b.i(QStringLiteral("number"));
    });
    return apps;
}

std::optional<Rec> selected(const QList<Rec>& ordered, const QString& selectedId, const QString& projectId)
{
    // The project check keeps a selection left over from another project from being shown; the
    // fallback is then the last, highest-numbered application.
    if (!selectedId.isEmpty())
        for (const Rec& r : ordered)
            if (r.id == selectedId && r.project == projectId)
                return r;
    if (ordered.isEmpty())
        return std::nullopt;
    return ordered.last();
}

QMap<QString, QString> nextApp(const Rec& project, const QList<Rec>& ordered, const QString& today)
{
    QMap<QString, QString> f;
    f.insert(QStringLiteral("status"), QStringLiteral("draft"));
    f.insert(QStringLiteral("periodTo"), today);
    if (ordered.isEmpty()) {
        f.insert(QStringLiteral("number"), QStringLiteral("1"));
        f.insert(QStringLiteral("retWork"), project.s(QStringLiteral("retainage")));
        f.insert(QStringLiteral("retMat"), project.s(QStringLiteral("retainage")));
        return f;
    }
    const Rec& last = ordered.last();
    // Cents::add saturates, so a last number at the 64-bit limit stays there instead of wrapping.
    f.insert(QStringLiteral("number"), QString::number(Cents::add(last.i(QStringLiteral("number")), 1)));
    f.insert(QStringLiteral("retWork"), last.s(QStringLiteral("retWork")));
    f.insert(QStringLiteral("retMat"), last.s(QStringLiteral("retMat")));
    return f;
}

QString unconditionalKind(const Calc::G702& g)
{
    return g.l9 == g.l5 ? QStringLiteral("unconditional_final") : QStringLiteral("unconditional_progress");
}

QMap<QString, QString> waiverFields(const Rec& payApp, const std::optional<Rec>& project,
                                    const std::optional<Rec>& company, const QString& customer,
                                    const QString& kind, qint64 amount)
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("payApp"), payApp.id},
            {QStringLiteral("amount"), QString::number(amount)},
            {QStringLiteral("claimant"), company ? company->s(QStringLiteral("name")) : QString()},
            {QStringLiteral("customer"), customer},
            {QStringLiteral("through"), payApp.s(QStringLiteral("periodTo"))},
            {QStringLiteral("state"), project ? project->s(QStringLiteral("state")) : QString()},
            {QStringLiteral("status"), QStringLiteral("draft")}};
}

QList<qint64> fillAmounts(const Calc::PayApp& calc)
{
    QList<qint64> out;
    out.reserve(calc.rows.size());
    for (const Calc::PayRow& r : calc.rows)
        out.append(Cents::sub(Cents::sub(r.line.scheduled, r.line.previous), r.line.stored));
    return out;
}

std::optional<QString> marginNote(qint64 margin, qint64 revisedContract)
{
    if (revisedContract == 0)
        return std::nullopt;
    // Checked before the division, so an amount flagged as too large is never turned into a
    // percentage.
    if (Cents::beyond(margin) || Cents::beyond(revisedContract))
        return Money::tooLarge();
    return pct(double(margin) / double(revisedContract) * 100);
}

// Example: budget 5000, actual 3000, committed 4500 gives 500; with committed 6000 it gives -1000.
qint64 variance(const Calc::CostRow& r) { return Cents::sub(r.budget, std::max(r.actual, r.committed)); }

double spentFraction(const Calc::CostRow& r)
{
    if (r.budget == 0)
        return r.actual > 0 ? 1 : 0;
    return double(r.actual) / double(r.budget);
}

double spentPercent(const Calc::CostRow& r)
{
    if (r.budget == 0)
        return 0;
    // Example: actual 1234, budget 10000 gives 123.4 per mille, rounded to 123, then 12.3.
    return double(Cents::round(double(r.actual) / double(r.budget) * 1000)) / 10;
}

QString spentText(const Calc::CostRow& r)
{
    return Cents::beyond(r.actual) || Cents::beyond(r.budget) ? Money::tooLarge() : pct(spentPercent(r));
}

QColor varianceTint(qint64 variance) { return variance < 0 ? SysColor::red() : SysColor::green(); }

}  // namespace MoneyRules
