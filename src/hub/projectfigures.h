#pragma once
// The money snapshot of one project: contract, billed, retainage held, received, cost and budget.
// The one source of project money for the hub, its cards and chart, the Dashboard Summary and the
// reports. of() works it out from the records each time; the hub and the reports read it through
// Hub::withFigures, which keeps each project's figures until a write touches that project.
#include "store/calc.h"
#include "store/db.h"
#include "store/rec.h"
#include <array>

// What ProjectFigures::of() reads, declared once: a write to any of these kinds may change figures
// (Hub::touchesFigures), and the kept figures watch them (FigureCache). A test records the kinds
// the reading visits and fails on one missing here.
namespace FigureKinds {
// The project's own record.
inline constexpr QLatin1String project{"project"};
// Filed under the project; the first `withLines` also have lines filed under them as their parent.
inline constexpr std::array<QLatin1String, 10> filed{
    QLatin1String("co"),         QLatin1String("invoice"), QLatin1String("po"),       QLatin1String("pay_app"),
    QLatin1String("sov_line"),   QLatin1String("payment"), QLatin1String("budget_line"), QLatin1String("expense"),
    QLatin1String("timecard"),   QLatin1String("equip_log")};
inline constexpr int withLines = 4;
inline constexpr std::array<QLatin1String, 4> lines{QLatin1String("co_line"), QLatin1String("inv_line"),
                                                    QLatin1String("po_line"), QLatin1String("pay_line")};
// Named by the equipment logs (their "equipment" field).
inline constexpr QLatin1String equipment{"equipment"};
// All of them.
inline constexpr auto all = [] {
    std::array<QLatin1String, 2 + filed.size() + lines.size()> a{};
    size_t n = 0;
    a[n++] = project;
    for (QLatin1String k : filed)
        a[n++] = k;
    for (QLatin1String k : lines)
        a[n++] = k;
    a[n++] = equipment;
    return a;
}();
}  // namespace FigureKinds

struct ProjectFigures {
    Calc::ContractSummary contract;
    qint64 billed = 0;     // line 4 of the latest pay application + line subtotals of invoices not void
    qint64 retainage = 0;  // line 5 of the latest pay application
    qint64 paid = 0;       // payments received
    qint64 cost = 0;       // actual cost to date (job cost)
    qint64 budget = 0;     // revised budget (job cost)

    static ProjectFigures of(const Rec& p, const DB& db = DB::shared());

    // billed / revised contract; 0 when the revised contract is 0. Not clamped; always finite.
    double billedFraction() const;
    // Whether either amount of that share reads "Too large": then the share has no figure.
    bool billedBeyond() const;
    // The share as a percentage with one decimal ("45.0%"), "Too large" when billedBeyond().
    QString billedPercent() const;
    // revised contract - budget (saturating).
    qint64 margin() const;

    bool operator==(const ProjectFigures&) const = default;
};

// The latest pay application of a project: the greatest "number" (as an integer), the first in list
// order among equals; null when the project has none.
const Rec* latestPayApp(const DB& db, const QString& projectId);

// A percentage written with one decimal ("45.0%") of a fraction; a value beyond what can be
// written sensibly shows the limit instead of garbage.
QString percentOneDecimal(double fraction);
