/*
 * Small pure helpers for the schedule: default fields of a new task, editing and labelling of the
 * comma-separated predecessor list, the date range a chart covers, progress clamping, and the
 * pixel geometry of bars, link lines and arrow heads derived from zoom-dependent metrics.
 */
#include "schedulemath.h"
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ScheduleMath {

QMap<QString, QString> newTaskFields(const QList<const Rec*>& tasks, const Rec& project, const QDate& today)
{
    // The sort value places the new task after the existing ones; the list is taken to be in sort
    // order.
    QMap<QString, QString> f{{QStringLiteral("name"), QStringLiteral("New task")},
                             {QStringLiteral("duration"), QStringLiteral("5")},
                             {QStringLiteral("progress"), QStringLiteral("0")},
                             {QStringLiteral("sort"), QString::number(tasks.size() + 1)}};
    // Any task after the first follows the last task in the list, so it gets a predecessor and no
    // start date of its own; the first task starts on the project's start date, or today when that
    // is empty.
    if (!tasks.isEmpty()) {
        f.insert(QStringLiteral("preds"), tasks.last()->id);
    } else {
        const QString start = project.s(QStringLiteral("start"));
        f.insert(QStringLiteral("start"), start.isEmpty() ? DateFmt::iso(today) : start);
    }
    return f;
}

QStringList predIds(const QString& preds)
{
    return preds.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Removes the first occurrence of id or appends it: toggling "a" in "a,b" gives "b", and toggling
// "c" gives "a,b,c".
QString togglePred(const QString& preds, const QString& id)
{
    QStringList ids = predIds(preds);
    const qsizetype at = ids.indexOf(id);
    if (at >= 0)
        ids.removeAt(at);
    else
        ids.append(id);
    return ids.join(QLatin1Char(','));
}

QString afterLabel(const QString& preds, const std::function<const Rec*(const QString&)>& find)
{
    const QStringList ids = predIds(preds);
    // An empty list shows a dash, and an id that find cannot resolve shows "?".
    if (ids.isEmpty())
        return QStringLiteral("—");
    QStringList names;
    names.reserve(ids.size());
    for (const QString& id : ids) {
        const Rec* r = find(id);
        names.append(r ? r->s(QStringLiteral("name")) : QStringLiteral("?"));
    }
    return names.join(QStringLiteral(", "));
}

QHash<QString, Calc::DaySpan> datedOnly(const QHash<QString, Calc::DaySpan>& dates)
{
    QHash<QString, Calc::DaySpan> out;
    out.reserve(dates.size());
    for (auto it = dates.cbegin(); it != dates.cend(); ++it)
        if (it->start.isValid() && it->finish.isValid())
            out.insert(it.key(), *it);
    return out;
}

namespace {
// Spans from the earliest valid start to the latest valid finish, plus 10 days, and at least 30.
// January 1 to January 31 gives 30 + 10 = 40 days. With no fully dated span, it starts on the date
// part of the project start, or today, and covers 30 + 10 = 40 days.
template <class Spans>
Range rangeOf(const Spans& dates, const QString& projectStart, const QDate& today)
{
    QDate first, last;
    for (const Calc::DaySpan& d : dates) {
        if (!d.start.isValid() || !d.finish.isValid())
            continue;
        if (!first.isValid() || d.start < first)
            first = d.start;
        if (!last.isValid() || d.finish > last)
            last = d.finish;
    }
    if (!first.isValid()) {
        const auto start = projectStart.isEmpty() ? std::nullopt : DateFmt::parseIso(projectStart.left(10));
        first = start.value_or(today);
        last = first.addDays(30);
    }
    return {first, std::max<qint64>(first.daysTo(last) + 10, 30)};
}
}  // namespace

Range dateRange(const QHash<QString, Calc::DaySpan>& dates, const QString& projectStart, const QDate& today)
{
    return rangeOf(dates, projectStart, today);
}

Range dateRange(const QList<Calc::DaySpan>& dates, const QString& projectStart, const QDate& today)
{
    return rangeOf(dates, projectStart, today);
}

double progress(const QString& stored)
{
    const double p = RecText::toDouble(stored);
    // The negated comparison also catches NaN, which is false for every comparison.
    if (!(p > 0))  // negative, zero or not a number
        return 0;
    return std::min(p, 100.0);
}

Metrics Metrics::at(qreal zoom)
{
    return {16 * zoom, int(std::lround(30 * zoom)), int(std::lround(34 * zoom))};
}

int Metrics::width(qint64 days) const
{
    const double w = std::ceil(double(days) * dayW);
    // Clamped to Qt's widget size limit, so a span of very many days cannot overflow int.
    return int(std::clamp(w, 0.0, double(QWIDGETSIZE_MAX)));
}

int Metrics::height(qsizetype rows) const
{
    const double h = double(headerH) + double(rowH) * double(rows);
    return int(std::clamp(h, 0.0, double(QWIDGETSIZE_MAX)));
}

QRectF barRect(const Metrics& m, qsizetype row, qint64 start, qint64 finish)
{
    const qreal left = m.x(start);
    // Every bar is at least one day wide, so a task that starts and finishes on the same day still
    // shows.
    const qreal w = std::max(m.x(finish) - left, m.dayW);
    // The bar fills the middle 56% of its row, leaving 22% above and below.
    return {left, qreal(row) * m.rowH + m.headerH + 0.22 * m.rowH, w, 0.56 * m.rowH};
}

QRectF progressRect(const QRectF& bar, double pct)
{
    return {bar.left(), bar.top(), bar.width() * std::clamp(pct, 0.0, 100.0) / 100, bar.height()};
}

QPolygonF linkLine(const Metrics& m, qsizetype predRow, qint64 predFinish, const QRectF& bar)
{
    const qreal sx = m.x(predFinish);
    const qreal sy = qreal(predRow) * m.rowH + m.headerH + 0.5 * m.rowH;
    const qreal ex = bar.left();
    const qreal ey = bar.center().y();
    // Leaves the predecessor's finish at the middle of its row, runs 6 pixels right, turns to the
    // bar's centre height, and stops 2 pixels short of the bar where the arrow head begins.
    return QPolygonF({{sx, sy}, {sx + 6, sy}, {sx + 6, ey}, {ex - 2, ey}});
}

QPolygonF arrowHead(const QRectF& bar)
{
    const qreal ex = bar.left();
    const qreal ey = bar.center().y();
    return QPolygonF({{ex, ey}, {ex - 6, ey - 4}, {ex - 6, ey + 4}});
}

// Maps a day range onto 40 cells of a span, rounding the start down and the finish up and giving
// at least one cell. With a span of 100, days 10 to 12 give cells 4 to 5, and days 10 to 10 also
// give 4 to 5. A span of zero or less gives an empty result.
Cells cells(qint64 start, qint64 finish, qint64 span)
{
    if (span <= 0)
        return {};
    // Whole days times 40 stay far inside 64 bits (a date is at most a few billion days away).
    const qint64 s = start * 40 / span;
    const qint64 e = (finish * 40 + span - 1) / span;
    return {s, std::max(e, s + 1)};
}

}  // namespace ScheduleMath
