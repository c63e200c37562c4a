// Change-order approval and the change order's own schedule-of-values line.
#include "db.h"
#include "money.h"

namespace {

const QString kLineKind = QStringLiteral("sov_line");
// On the change order: the id of its schedule-of-values line, kept while the line is gone (the
// order pending, rejected, void or a sub order), so that the line comes back under the same id
// and what pay applications billed on it counts again.
const QString kLineId = QStringLiteral("sov");

bool wantsLine(const Rec& co)
{
    return co.s(QStringLiteral("status")) == QLatin1String("approved") && co.s(QStringLiteral("kind")) == QLatin1String("owner");
}

// The change order's lines: those of its project, then any left in another project of the company
// (an order just moved, its line still where it was). The one it keeps (the one whose id it
// remembers, else the first) comes first: an order moved takes its line along under the same id.
QList<Rec> linesOf(const DB& db, const Rec& co)
{
    QList<Rec> mine, elsewhere;
    for (const Rec* l : db.listRefs(kLineKind))
        if (l->s(QStringLiteral("co")) == co.id)
            (l->project == co.project ? mine : elsewhere).append(*l);
    mine += elsewhere;
    const QString remembered = co.s(kLineId);
    for (qsizetype i = 1; i < mine.size(); ++i)
        if (mine[i].id == remembered) {
            mine.move(i, 0);
            break;
        }
    return mine;
}

// The id the change order's line has, or will have when it is made: the line it has, else the one
// it remembers while no other record holds that id, else a new one.
QString lineIdFor(const DB& db, const Rec& co, const QList<Rec>& mine)
{
    if (!mine.isEmpty())
        return mine.first().id;
    const QString remembered = co.s(kLineId);
    if (!remembered.isEmpty() && !db.find(remembered))
        return remembered;
    return Rec::make(kLineKind).id;
}

}  // namespace

void DB::setCOStatus(const Rec& co, const QString& status)
{
    Rec c = co;
    const std::optional<Rec> stored = get(co.id);
    // The decision is recorded when the status really changes (or the first time an order goes
    // through here); saving other fields of an approved order keeps its original date and decider.
    const bool decision = !stored || stored->s(QStringLiteral("status")) != status
        || !stored->f.contains(QStringLiteral("decidedBy"));
    c.f.insert(QStringLiteral("status"), status);
    if (decision) {
        const bool decided = status == QLatin1String("approved") || status == QLatin1String("rejected");
        c.f.insert(QStringLiteral("decided"), decided ? DateFmt::today() : QString());
        const std::optional<Rec> u = user();
        c.f.insert(QStringLiteral("decidedBy"), u ? u->s(QStringLiteral("name")) : QString());
    } else {
        for (const char* key : {"decided", "decidedBy"}) {
            const QString k = QString::fromLatin1(key);
            if (stored->f.contains(k))
                c.f.insert(k, stored->f.value(k));
            else
                c.f.remove(k);
        }
    }
    // The id of the order's line is the store's to keep, whatever copy the caller holds; it goes
    // with this save, so the line's coming or going below writes nothing more to the order.
    if (stored && stored->f.contains(kLineId))
        c.f.insert(kLineId, stored->f.value(kLineId));
    if (c.kind == QLatin1String("co")) {
        const QList<Rec> mine = linesOf(*this, c);
        if (!mine.isEmpty() || wantsLine(c))
            c.f.insert(kLineId, lineIdFor(*this, c, mine));
    }
    save(c);
    refreshCOLine(c.id);
}

void DB::refreshCOLine(const QString& coId)
{
    const std::optional<Rec> co = get(coId);
    if (!co || co->kind != QLatin1String("co"))
        return;
    const QList<Rec> mine = linesOf(*this, *co);
    const bool keep = wantsLine(*co);
    // The order remembers its line's id before the line goes, and before a line is made.
    const QString lineId = !mine.isEmpty() || keep ? lineIdFor(*this, *co, mine) : QString();
    if (!lineId.isEmpty() && co->s(kLineId) != lineId) {
        Rec c = *co;
        c.f.insert(kLineId, lineId);
        save(c);
    }
    // Every line but the one kept (normally none or one) goes.
    for (qsizetype i = keep ? 1 : 0; i < mine.size(); ++i)
        remove(mine[i].id);
    if (!keep)
        return;

    Rec line;
    if (!mine.isEmpty()) {
        line = mine.first();  // same id: pay-application amounts billed against it stay
        line.project = co->project;
    } else {
        line = Rec::make(kLineKind);
        line.id = lineId;  // the order's own line again, when it had one
        line.company = companyID();
        line.project = co->project;
    }
    const QString number = co->s(QStringLiteral("number"));
    RecFields f = line.f;
    f.insert(QStringLiteral("item"), QStringLiteral("CO-") + number);
    f.insert(QStringLiteral("description"), QStringLiteral("Change Order #") + number + QStringLiteral(": ") + co->s(QStringLiteral("title")));
    f.insert(QStringLiteral("scheduled"), QString::number(coTotals(*co).total));
    f.insert(QStringLiteral("co"), co->id);
    f.insert(QStringLiteral("sort"), QString::number(Cents::add(co->i(QStringLiteral("number")), 1000)));
    if (!mine.isEmpty() && f == line.f && mine.first().project == line.project)
        return;  // already in step: no write
    line.f = f;
    save(line);
}
