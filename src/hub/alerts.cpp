#include "hub/alerts.h"
#include "store/money.h"

namespace {

const QString kStatus = QStringLiteral("status");
const QString kNumber = QStringLiteral("number");
const QString kDue = QStringLiteral("due");

// A stored date field: its first 10 characters as "yyyy-MM-dd"; none when empty or not a date.
std::optional<QDate> dayOf(const Rec& r, const QString& key)
{
    const QString text = r.s(key);
    if (text.isEmpty())
        return std::nullopt;
    return DateFmt::parseIso(text.left(10));
}

// The last day whose local midnight lies before `limit` (seconds since 1970). Midnights grow with
// the day, so "midnight of d is before limit" is "d is not after this day": one conversion per call
// instead of one per record.
QDate lastDayBefore(double limit)
{
    QDate d = DateFmt::dayOf(limit);
    if (!(DateFmt::startOf(d) < limit))
        d = d.addDays(-1);
    return d;
}

HubAlert make(const QString& symbol, QString text, HubAlert::Tint tint, const QString& module, const Rec& r,
              bool projectRecord)
{
    HubAlert a;
    a.id = QUuid::createUuid();
    a.symbol = symbol;
    a.text = std::move(text);
    a.tint = tint;
    a.module = module;
    a.record = r.id;
    if (projectRecord)
        a.project = r.project;
    return a;
}

}  // namespace

namespace Alerts {

QList<QDate> days(const QDateTime& nowTime)
{
    const double now = double(nowTime.toMSecsSinceEpoch()) / 1000.0;
    // The instant rules compare a date's local midnight with an instant; each turns into the last
    // day that qualifies.
    return {DateFmt::dayOf(now),
            lastDayBefore(now),               // submittals: due midnight before now
            lastDayBefore(now + 1209600.0),   // equipment: service midnight - now < 14 days
            lastDayBefore(now + 604800.0)};   // bids: due midnight - now < 7 days
}

QList<HubAlert> all(const std::optional<QString>& project, const DB& db, const QDateTime& nowTime, QSet<QString>* labelled)
{
    using T = HubAlert::Tint;
    const QList<QDate> d = days(nowTime);
    const QDate today = d[0], submittalsBy = d[1], equipmentBy = d[2], bidsBy = d[3];
    QList<HubAlert> out;

    // 1. Certificates, company-wide: expired (1a) or expiring within 30 days (1b), one per record.
    for (const Rec* c : db.listRefs(QStringLiteral("compliance"))) {
        // The certificate status: whole days from today to the expiry day; below 0 expired, above
        // the 30 warning days fine, else expiring (a missing date gives no alert).
        const auto expires = dayOf(*c, QStringLiteral("expires"));
        if (!expires)
            continue;
        const qint64 days = today.daysTo(*expires);
        if (days > 30)
            continue;
        const QString contact = c->s(QStringLiteral("contact"));
        if (labelled)
            labelled->insert(contact);
        const QString who = db.label(contact) + QStringLiteral(": ") + c->s(QStringLiteral("docType"));
        if (days < 0)
            out.append(make(QStringLiteral("shield.slash.fill"),
                            who + QStringLiteral(" EXPIRED ") + QString::number(-days) + QStringLiteral("d ago"), T::red,
                            QStringLiteral("compliance"), *c, false));
        else
            out.append(make(QStringLiteral("shield.lefthalf.filled"),
                            who + QStringLiteral(" expires in ") + QString::number(days) + QStringLiteral("d"), T::orange,
                            QStringLiteral("compliance"), *c, false));
    }

    // 2. RFIs still open after the day they were due.
    for (const Rec* r : db.listRefs(QStringLiteral("rfi"), project)) {
        if (r->s(kStatus) != QLatin1String("Open"))
            continue;
        const auto due = dayOf(*r, kDue);
        if (!due || !(*due < today))
            continue;
        out.append(make(QStringLiteral("questionmark.bubble.fill"),
                        QStringLiteral("RFI #") + r->s(kNumber) + QStringLiteral(" overdue: ") + r->s(QStringLiteral("subject")),
                        T::orange, QStringLiteral("rfis"), *r, true));
    }

    // 3. Pending change orders, whatever their kind.
    for (const Rec* co : db.listRefs(QStringLiteral("co"), project)) {
        if (co->s(kStatus) != QLatin1String("pending"))
            continue;
        out.append(make(QStringLiteral("arrow.triangle.branch"),
                        QStringLiteral("CO #") + co->s(kNumber) + QStringLiteral(" pending: ") + co->s(QStringLiteral("title"))
                            + QStringLiteral(" (") + Money::fmt(db.coTotals(*co).total, true) + QStringLiteral(")"),
                        T::yellow, QStringLiteral("cos"), *co, true));
    }

    // 4. Equipment due for service within 14 days, or overdue; company-wide.
    for (const Rec* e : db.listRefs(QStringLiteral("equipment"))) {
        const auto service = dayOf(*e, QStringLiteral("service"));
        if (!service || *service > equipmentBy)
            continue;
        out.append(make(QStringLiteral("wrench.adjustable.fill"),
                        e->s(QStringLiteral("name")) + QStringLiteral(" service due ") + DateFmt::show(e->s(QStringLiteral("service"))),
                        T::orange, QStringLiteral("equipment"), *e, false));
    }

    // 5. Submittals pending or submitted once their due day has begun.
    for (const Rec* s : db.listRefs(QStringLiteral("submittal"), project)) {
        const QString st = s->s(kStatus);
        if (st != QLatin1String("Pending") && st != QLatin1String("Submitted"))
            continue;
        const auto due = dayOf(*s, kDue);
        if (!due || *due > submittalsBy)
            continue;
        out.append(make(QStringLiteral("tray.full.fill"),
                        QStringLiteral("Submittal #") + s->s(kNumber) + QStringLiteral(" late: ") + s->s(QStringLiteral("title")),
                        T::orange, QStringLiteral("submittals"), *s, true));
    }

    // 6. Open bid packages due within 7 days, or past due.
    for (const Rec* b : db.listRefs(QStringLiteral("bid_package"), project)) {
        if (b->s(kStatus) != QLatin1String("Open"))
            continue;
        const auto due = dayOf(*b, kDue);
        if (!due || *due > bidsBy)
            continue;
        out.append(make(QStringLiteral("envelope.badge.fill"),
                        QStringLiteral("Bids due ") + DateFmt::show(b->s(kDue)) + QStringLiteral(": ") + b->s(QStringLiteral("title")),
                        T::blue, QStringLiteral("bids"), *b, true));
    }
    return out;
}

}  // namespace Alerts
