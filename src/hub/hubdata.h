#pragma once
// Everything the Command Hub shows, worked out in one pass from the records: the project rows with
// their figures, the five key sums, the alerts, the latest daily logs and the three counters.
// Pure: reads the store, changes nothing.
#include "hub/alerts.h"
#include "hub/projectfigures.h"
#include "store/db.h"
#include <QDateTime>
#include <QList>
#include <optional>

struct ProjectRow {
    Rec p;
    ProjectFigures f;
};

// The five key figures: sums over project rows (saturating).
struct KeySums {
    qint64 revised = 0, billed = 0, retainage = 0, cost = 0, pending = 0;
    bool pendingWarn = false;  // some row has a pending amount other than 0 (even when they cancel out)
    static KeySums of(const QList<ProjectRow>& rows);
};

struct HubData {
    std::optional<Rec> scope;  // the one project of the filter, or none for all active projects
    bool money = true;         // the money gate
    QList<ProjectRow> rows;
    KeySums sums;
    QList<HubAlert> alerts;
    QList<Rec> pulse;  // the five latest daily logs, by date text, greatest first
    int openPunch = 0, openRFIs = 0, incidents = 0;

    // `scope`: the project filter's record (already checked to be a project of the current company).
    // `now`: the instant the alerts are worked out at (the caller reads it from the kit's clock).
    static HubData compute(const std::optional<Rec>& scope, const DB& db, const QDateTime& now);
};

namespace Hub {
// True when money is shown to this role: every role but exactly "Field" and "Subcontractor".
bool moneyShown(const QString& role);
// The projects the hub and the Dashboard Summary cover: the scope project whatever its status, else
// the current company's projects whose status is not exactly "Complete", in list order.
// `helpers`: how many threads besides the calling one may work out figures (see withFigures).
QList<ProjectRow> projectRows(const std::optional<Rec>& scope, const DB& db = DB::shared(), unsigned helpers = 0);
// The threads a long reading may use besides the calling one: one per further core.
unsigned helperThreads();
// Each project with its figures, in the given order: figures kept from an earlier reading where
// no write touched the project since (see FigureCache), the others worked out. With many projects
// to work out, up to `helpers` threads besides the calling one share the work (the store must not
// be written meanwhile: the caller waits for them).
QList<ProjectRow> withFigures(const QList<const Rec*>& projects, const DB& db = DB::shared(), unsigned helpers = 0);
// True when a write may change project figures (the projects and every kind their money is made of).
bool touchesFigures(const RecChange& c);
// True when a write may change anything the hub shows: the figures, the alerts (labels included),
// the field pulse, the counters, the role and the company name.
bool touchesHub(const RecChange& c);
// Forgets every reading kept for the store (figures, alerts, field pulse, counters): the next
// compute reads everything, as the first one after a launch does (benches).
void forgetKept(const DB& db = DB::shared());
// The five daily logs of the field pulse: greatest "date" text first, equal texts in list order.
// The kind it reads (the list's length is what it holds; fieldPulse names its one member):
inline constexpr std::array pulseKinds{QLatin1String("daily_log")};
QList<Rec> fieldPulse(const std::optional<QString>& project, const DB& db = DB::shared(), int count = 5);
}  // namespace Hub
