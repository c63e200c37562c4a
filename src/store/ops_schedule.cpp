// Calendar start and finish of every task of a project.
#include "db.h"

namespace {

std::optional<QDate> dayOf(const Rec& r)
{
    const QString s = r.s(QStringLiteral("start"));
    if (s.isEmpty())
        return std::nullopt;
    return DateFmt::parseIso(s.left(10));
}

// The day `offset` days after `base`; no date (invalid) when that lies beyond any calendar.
QDate plusDays(const QDate& base, qint64 offset)
{
    constexpr qint64 limit = qint64(1) << 40;
    if (offset > limit || offset < -limit)
        return QDate();
    return base.addDays(offset);
}

}  // namespace

QHash<QString, Calc::DaySpan> DB::scheduleDates(const QString& projectId) const
{
    const QList<const Rec*> tasks = listRefs(QStringLiteral("task"), projectId);

    // The anchor day: the project's start, else the earliest task start, else today.
    std::optional<QDate> anchor;
    if (const Rec* p = projectId.isEmpty() ? nullptr : find(projectId))
        anchor = dayOf(*p);
    if (!anchor) {
        for (const Rec* t : tasks)
            if (const auto d = dayOf(*t); d && (!anchor || *d < *anchor))
                anchor = d;
    }
    const QDate base = anchor.value_or(QDate::currentDate());

    QList<Calc::Task> input;
    input.reserve(tasks.size());
    for (const Rec* t : tasks) {
        Calc::Task c;
        c.id = t->id;
        c.duration = std::max<qint64>(t->i(QStringLiteral("duration")), 1);
        c.preds = t->s(QStringLiteral("preds")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        c.lag = t->i(QStringLiteral("lag"));
        if (const auto d = dayOf(*t))
            c.fixedStart = base.daysTo(*d);
        input.append(c);
    }
    QHash<QString, Calc::DaySpan> out;
    const QHash<QString, Calc::Span> spans = Calc::schedule(input);
    for (auto it = spans.cbegin(); it != spans.cend(); ++it)
        out.insert(it.key(), {plusDays(base, it->start), plusDays(base, it->finish)});
    return out;
}
