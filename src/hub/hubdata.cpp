#include "hub/hubdata.h"
#include "kit/tnsystem.h"
#include "store/money.h"

namespace Hub {

bool moneyShown(const QString& role)
{
    return role != QLatin1String("Field") && role != QLatin1String("Subcontractor");
}

bool touchesFigures(const RecChange& c)
{
    return c.touches({QLatin1String("project"), QLatin1String("pay_app"), QLatin1String("pay_line"), QLatin1String("sov_line"),
                      QLatin1String("invoice"), QLatin1String("inv_line"), QLatin1String("payment"), QLatin1String("budget_line"),
                      QLatin1String("co"), QLatin1String("co_line"), QLatin1String("po"), QLatin1String("po_line"),
                      QLatin1String("expense"), QLatin1String("timecard"), QLatin1String("equip_log"), QLatin1String("equipment")});
}

bool touchesHub(const RecChange& c)
{
    return touchesFigures(c)
        || c.touches({QLatin1String("compliance"), QLatin1String("contact"), QLatin1String("rfi"), QLatin1String("submittal"),
                      QLatin1String("bid_package"), QLatin1String("daily_log"), QLatin1String("punch"), QLatin1String("safety"),
                      QLatin1String("user"), QLatin1String("company")});
}

QList<ProjectRow> projectRows(const std::optional<Rec>& scope, const DB& db)
{
    QList<ProjectRow> rows;
    if (scope) {
        rows.append({*scope, ProjectFigures::of(*scope, db)});
        return rows;
    }
    for (const Rec* p : db.listRefs(QStringLiteral("project")))
        if (p->s(QStringLiteral("status")) != QLatin1String("Complete"))
            rows.append({*p, ProjectFigures::of(*p, db)});
    return rows;
}

QList<Rec> fieldPulse(const std::optional<QString>& project, const DB& db, int count)
{
    // A stable selection of the first `count` of the sort, without sorting every log: each log goes
    // after every kept log whose date text is not smaller, so equal dates keep the list order.
    const QString kDate = QStringLiteral("date");
    QList<const Rec*> top;
    QStringList dates;
    for (const Rec* r : db.listRefs(QStringLiteral("daily_log"), project)) {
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
    for (const ProjectRow& r : rows) {
        s.revised = Cents::add(s.revised, r.f.contract.revised);
        s.billed = Cents::add(s.billed, r.f.billed);
        s.retainage = Cents::add(s.retainage, r.f.retainage);
        s.cost = Cents::add(s.cost, r.f.cost);
        s.pending = Cents::add(s.pending, r.f.contract.pending);
        s.pendingWarn = s.pendingWarn || r.f.contract.pending != 0;
    }
    return s;
}

HubData HubData::compute(const std::optional<Rec>& scope, const DB& db)
{
    return compute(scope, db, TnSystem::now());
}

HubData HubData::compute(const std::optional<Rec>& scope, const DB& db, const QDateTime& now)
{
    HubData h;
    h.scope = scope;
    h.money = Hub::moneyShown(db.role());
    h.rows = Hub::projectRows(scope, db);
    h.sums = KeySums::of(h.rows);
    const std::optional<QString> project = scope ? std::optional<QString>(scope->id) : std::nullopt;
    h.alerts = Alerts::all(project, db, now);
    h.pulse = Hub::fieldPulse(project, db);
    const QString kStatus = QStringLiteral("status");
    for (const Rec* r : db.listRefs(QStringLiteral("punch"), project))
        h.openPunch += r->s(kStatus) != QLatin1String("Closed");
    for (const Rec* r : db.listRefs(QStringLiteral("rfi"), project))
        h.openRFIs += r->s(kStatus) == QLatin1String("Open");
    for (const Rec* r : db.listRefs(QStringLiteral("safety"), project))
        h.incidents += r->s(QStringLiteral("type")) == QLatin1String("Incident");
    return h;
}
