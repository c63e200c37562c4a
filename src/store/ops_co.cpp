// Change-order approval and the change order's own schedule-of-values line.
#include "db.h"
#include "money.h"

namespace {

bool wantsLine(const Rec& co)
{
    return co.s(QStringLiteral("status")) == QLatin1String("approved") && co.s(QStringLiteral("kind")) == QLatin1String("owner");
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
    save(c);
    refreshCOLine(c.id);
}

void DB::refreshCOLine(const QString& coId)
{
    const std::optional<Rec> co = get(coId);
    if (!co || co->kind != QLatin1String("co"))
        return;
    QList<Rec> mine;
    for (const Rec& l : list(QStringLiteral("sov_line"), co->project))
        if (l.s(QStringLiteral("co")) == co->id)
            mine.append(l);

    const bool keep = wantsLine(*co);
    // Every line but the one kept (normally none or one) goes.
    for (qsizetype i = keep ? 1 : 0; i < mine.size(); ++i)
        remove(mine[i].id);
    if (!keep)
        return;

    Rec line;
    if (!mine.isEmpty()) {
        line = mine.first();  // same id: pay-application amounts billed against it stay
    } else {
        line = Rec::make(QStringLiteral("sov_line"));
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
    if (!mine.isEmpty() && f == line.f)
        return;  // already in step: no write
    line.f = f;
    save(line);
}
