#include "hub/hubdata.h"
#include "hub/figurecache.h"
#include "hub/hubkept.h"
#include "store/money.h"
#include <algorithm>
#include <thread>

namespace {

// From this many projects on, the hub's reading is spread over the processor's cores: each
// project's figures read its own records, and the alerts, the field pulse and the counters read
// kinds the figures do not. The store is only read meanwhile (its reads keep no state and it is
// written on the calling thread alone, which waits), and every result lands in its own place, so
// the figures are those of one thread.
constexpr qsizetype kSpreadProjectsFrom = 16;

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

unsigned Hub::helperThreads() { return cores() - 1; }

namespace Hub {

bool moneyShown(const QString& role)
{
    return role != QLatin1String("Field") && role != QLatin1String("Subcontractor");
}

bool touchesFigures(const RecChange& c) { return c.touches(FigureKinds::all); }

bool touchesHub(const RecChange& c)
{
    // Beside the kept readings: the labels the alerts show, the user's role and the company's name.
    return touchesFigures(c) || c.touches(Alerts::kinds) || c.touches(pulseKinds) || c.touches(counterKinds)
        || c.touches({QLatin1String("contact"), QLatin1String("user"), QLatin1String("company")});
}

QList<ProjectRow> projectRows(const std::optional<Rec>& scope, const DB& db, unsigned helpers)
{
    QList<const Rec*> projects;
    if (scope)
        projects.append(&*scope);
    else
        for (const Rec* p : db.listRefs(QStringLiteral("project")))
            if (p->s(QStringLiteral("status")) != QLatin1String("Complete"))
                projects.append(p);
    return withFigures(projects, db, helpers);
}

QList<ProjectRow> withFigures(const QList<const Rec*>& projects, const DB& db, unsigned helpers)
{
    return FigureCache::of(db).rows(projects, helpers);
}

void forgetKept(const DB& db)
{
    FigureCache::of(db).clear();
    HubKept::of(db).clear();
}

QList<Rec> fieldPulse(const std::optional<QString>& project, const DB& db, int count)
{
    // A stable selection of the first `count` of the sort, without sorting every log: each log goes
    // after every kept log whose date text is not smaller, so equal dates keep the list order.
    const QString kDate = QStringLiteral("date");
    QList<const Rec*> top;
    QStringList dates;
    const auto& [logs] = pulseKinds;
    for (const Rec* r : db.listRefs(QString(logs), project)) {
        const QString d = r->s(kDate);
        if (top.size() == count && !(d > dates.last()))
            continue;
        qsizetype at = top.size();
        while (at > 0 && d > dates[at - 1])
            --at;
        top.insert(at, r);
        dates.insert(at, d);
        if (top.size() > count) {
            top.removeLast();
            dates.removeLast();
        }
    }
    QList<Rec> out;
    for (const Rec* r : top)
        out.append(*r);
    return out;
}

}  // namespace Hub

KeySums KeySums::of(const QList<ProjectRow>& rows)
{
    KeySums s;
    Cents::Sum revised, billed, retainage, cost, pending;
    for (const ProjectRow& r : rows) {
        revised += r.f.contract.revised;
        billed += r.f.billed;
        retainage += r.f.retainage;
        cost += r.f.cost;
        pending += r.f.contract.pending;
        s.pendingWarn = s.pendingWarn || r.f.contract.pending != 0;
    }
    s.revised = revised.value();
    s.billed = billed.value();
    s.retainage = retainage.value();
    s.cost = cost.value();
    s.pending = pending.value();
    return s;
}

HubData HubData::compute(const std::optional<Rec>& scope, const DB& db, const QDateTime& now)
{
    HubData h;
    h.scope = scope;
    h.money = Hub::moneyShown(db.role());
    const std::optional<QString> project = scope ? std::optional<QString>(scope->id) : std::nullopt;
    // The readings kept from an earlier compute are used as they are; the missing ones are made
    // (on threads of their own when the company is large) and kept.
    HubKept::Parts& kept = HubKept::of(db).at(project);
    const QList<QDate> days = Alerts::days(now);
    const bool needAlerts = !kept.alerts || kept.alertDays != days;
    QSet<QString> labelled;
    auto alerts = [&] {
        if (needAlerts)
            kept.alerts = Alerts::all(project, db, now, &labelled);
    };
    auto pulseAndCounters = [&] {
        if (!kept.pulse)
            kept.pulse = Hub::fieldPulse(project, db);
        if (!kept.counters)
            kept.counters = Hub::counters(project, db);
    };
    // A single project, a small company or kept readings are read on this thread alone: threads
    // would cost more than they bring.
    const bool spread = !scope && cores() > 2 && (needAlerts || !kept.pulse || !kept.counters)
        && db.listRefs(QStringLiteral("project")).size() >= kSpreadProjectsFrom;
    if (spread) {
        std::jthread a(alerts), b(pulseAndCounters);
        h.rows = Hub::projectRows(scope, db, cores() - 3);  // two cores take the other readings
    } else {
        h.rows = Hub::projectRows(scope, db, cores() - 1);
        alerts();
        pulseAndCounters();
    }
    if (needAlerts) {
        kept.alertDays = days;
        kept.labelled = std::move(labelled);
    }
    h.alerts = *kept.alerts;
    h.pulse = *kept.pulse;
    h.openPunch = kept.counters->openPunch;
    h.openRFIs = kept.counters->openRFIs;
    h.incidents = kept.counters->incidents;
    h.sums = KeySums::of(h.rows);
    return h;
}
