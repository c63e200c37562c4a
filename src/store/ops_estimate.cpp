// Estimates into budgets: assemblies into estimate lines, an estimate into budget, schedule of
// values and contract.
#include "amountbounds.h"
#include "db.h"
#include "money.h"

#include <charconv>
#include <algorithm>
#include <cmath>

namespace {

// Shortest text that reads back as the same double, fixed notation, whole numbers with ".0".
QString qtyText(double v)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QStringLiteral("0.0");
    QString t = QString::fromLatin1(buf, res.ptr - buf);
    if (!t.contains(QLatin1Char('.')))
        t += QStringLiteral(".0");
    return t;
}

}  // namespace

namespace {

// A line's quantity: the assembly line's quantity per unit times the quantity, to two decimals.
double scaledQty(const Rec& asmLine, double qty)
{
    return Calc::round2(asmLine.d(QStringLiteral("qtyPer")) * qty);
}

}  // namespace

std::optional<QString> DB::assemblyRefusal(const Rec& assembly, double qty) const
{
    for (const Rec* a : listRefs(QStringLiteral("asm_line"), std::nullopt, assembly.id)) {
        const double scaled = scaledQty(*a, qty);
        if (!std::isfinite(scaled) || !Calc::lineHeld(scaled, a->i(QStringLiteral("unitCost"))))
            return Calc::lineTooLarge();
    }
    return std::nullopt;
}

std::optional<QString> DB::addAssembly(const Rec& assembly, const Rec& estimate, double qty)
{
    if (auto refused = assemblyRefusal(assembly, qty))
        return refused;
    qint64 n = list(QStringLiteral("est_line"), std::nullopt, estimate.id).size();
    const QString name = assembly.s(QStringLiteral("name"));
    QList<Rec> lines;
    for (const Rec& a : list(QStringLiteral("asm_line"), std::nullopt, assembly.id)) {
        ++n;
        Rec l = Rec::make(QStringLiteral("est_line"));
        l.company = estimate.company;
        l.project = estimate.project;
        l.parent = estimate.id;
        l.f.insert(QStringLiteral("description"), name + QStringLiteral(": ") + a.s(QStringLiteral("description")));
        for (const char* key : {"costCode", "unit", "unitCost"})
            l.f.insert(QString::fromLatin1(key), a.s(QString::fromLatin1(key)));
        l.f.insert(QStringLiteral("qty"), qtyText(scaledQty(a, qty)));
        l.f.insert(QStringLiteral("sort"), QString::number(n));
        lines.append(l);
    }
    saveAll(lines);
    return std::nullopt;
}

DB::EstimateBudget DB::useEstimateAsBudget(const Rec& estimate)
{
    if (estimate.project.isEmpty())
        return EstimateBudget::noProject;
    std::optional<Rec> project = get(estimate.project);
    if (!project)
        return EstimateBudget::noProject;

    // The ordinary schedule-of-values lines, and whether any application bills against them.
    QSet<QString> ordinary;
    for (const Rec* s : listRefs(QStringLiteral("sov_line"), project->id))
        if (s->s(QStringLiteral("co")).isEmpty())
            ordinary.insert(s->id);
    bool billed = false;
    for (const Rec* l : listRefs(QStringLiteral("pay_line"), project->id))
        if (ordinary.contains(l->s(QStringLiteral("sov"))) &&
            (l->i(QStringLiteral("thisPeriod")) != 0 || l->i(QStringLiteral("stored")) != 0)) {
            billed = true;
            break;
        }

    // Group the lines by cost code, in order of first appearance; each line rounded by itself.
    QStringList codes;
    QHash<QString, Cents::Sum> cost;
    for (const Rec& l : list(QStringLiteral("est_line"), std::nullopt, estimate.id)) {
        const QString code = l.s(QStringLiteral("costCode"));
        if (!cost.contains(code))
            codes.append(code);
        cost[code] += Calc::lineAmount(l.d(QStringLiteral("qty")), l.i(QStringLiteral("unitCost")));
    }
    const Calc::EstimateTotals totals = estimateTotals(estimate);
    QList<qint64> costs;
    for (const QString& code : std::as_const(codes))
        costs.append(cost.value(code).value());
    const QList<qint64> shares = Calc::shareOut(costs, totals.subtotal, totals.total);
    // Every budget line, schedule line and the contract is one amount: none may be more than a
    // line holds. Checked before anything is removed, so a refusal leaves the project as it was.
    const auto held = [](qint64 v) { return Calc::lineHeld(1, v); };
    if (!held(totals.total) || !std::all_of(costs.cbegin(), costs.cend(), held) ||
        !std::all_of(shares.cbegin(), shares.cend(), held))
        return EstimateBudget::tooLarge;

    for (const Rec& b : list(QStringLiteral("budget_line"), project->id))
        remove(b.id);
    if (!billed)
        for (const QString& id : std::as_const(ordinary))
            remove(id);

    QList<Rec> out;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString& code = codes[i];
        const QString label = code.isEmpty() ? QString() : this->label(code);
        const QString pos = QString::number(i + 1);

        Rec b = Rec::make(QStringLiteral("budget_line"));
        b.company = estimate.company;
        b.project = project->id;
        b.f = {{QStringLiteral("costCode"), code},
               {QStringLiteral("original"), QString::number(costs[i])},
               {QStringLiteral("description"), label}};
        out.append(b);
        if (billed)
            continue;

        Rec s = Rec::make(QStringLiteral("sov_line"));
        s.company = estimate.company;
        s.project = project->id;
        s.f = {{QStringLiteral("item"), pos},
               {QStringLiteral("description"), label.isEmpty() ? QStringLiteral("General") : label},
               {QStringLiteral("scheduled"), QString::number(shares[i])},
               {QStringLiteral("sort"), pos}};
        out.append(s);
    }
    saveAll(out);

    project = get(project->id);  // the project as stored now, so no newer edit is overwritten
    if (project) {
        project->f.insert(QStringLiteral("contract"), QString::number(totals.total));
        save(*project);
    }
    return billed ? EstimateBudget::scheduleKept : EstimateBudget::replaced;
}
