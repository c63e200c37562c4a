/*
 * Keeps the hub's alerts, field pulse and counters per scope for one store, drops each when a
 * change may alter it, and counts the three hub counters. of() returns the store's single
 * instance. Its constructor ties the store's change signal to changed(), and company or user
 * switches to clear(). A reload clears everything; otherwise each kind is dropped only when the
 * change touches what it reads.
 */
#include "hub/hubkept.h"
#include "hub/hubdata.h"
#include "hub/perstore.h"

HubKept& HubKept::of(const DB& db) { return perStore<HubKept>(db); }

HubKept::HubKept(const DB& db)
{
    connect(&db, &DB::changed, this, &HubKept::changed);
    connect(&db, &DB::companyIDChanged, this, &HubKept::clear);
    connect(&db, &DB::userIDChanged, this, &HubKept::clear);
}

// The empty string stands for all projects; a scope not yet kept is added with nothing filled in.
HubKept::Parts& HubKept::at(const std::optional<QString>& project) { return kept_[project.value_or(QString())]; }

void HubKept::changed(const RecChange& c)
{
    if (kept_.isEmpty())
        return;
    if (c.reload) {
        clear();
        return;
    }
    const bool alerts = c.touches(Alerts::kinds);
    const bool pulse = c.touches(Hub::pulseKinds);
    const bool counters = c.touches(Hub::counterKinds);
    for (Parts& p : kept_) {
        bool relabelled = false;
        // Stops at the first changed record id found among the labels shown, and is skipped when
        // no labels are kept.
        for (qsizetype i = 0; i < c.items.size() && !relabelled && !p.labelled.isEmpty(); ++i)
            relabelled = p.labelled.contains(c.items[i].id);
        if (alerts || relabelled) {
            p.alerts.reset();
            p.labelled.clear();
        }
        if (pulse)
            p.pulse.reset();
        if (counters)
            p.counters.reset();
    }
}

HubKept::Counters Hub::counters(const std::optional<QString>& project, const DB& db)
{
    HubKept::Counters n;
    const auto& [punch, rfis, safety] = counterKinds;
    const QString kStatus = QStringLiteral("status");
    // A punch item counts with any status but exactly "Closed", an empty status included; an RFI
    // counts only when exactly "Open".
    for (const Rec* r : db.listRefs(QString(punch), project))
        n.openPunch += r->s(kStatus) != QLatin1String("Closed");
    for (const Rec* r : db.listRefs(QString(rfis), project))
        n.openRFIs += r->s(kStatus) == QLatin1String("Open");
    for (const Rec* r : db.listRefs(QString(safety), project))
        n.incidents += r->s(QStringLiteral("type")) == QLatin1String("Incident");
    return n;
}
