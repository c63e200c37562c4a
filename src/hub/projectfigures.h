#pragma once
// The money snapshot of one project: contract, billed, retainage held, received, cost and budget.
// The one source of project money for the hub, its cards and chart, the Dashboard Summary and the
// reports. of() works it out from the records each time; the hub and the reports read it through
// Hub::withFigures, which keeps each project's figures until a write touches that project.
#include "store/calc.h"
#include "store/db.h"
#include "store/rec.h"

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
