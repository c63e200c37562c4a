#pragma once
// The arithmetic of the schedule screen, without widgets: the fields of a new task, predecessor
// lists, the AFTER label, the chart's date range and geometry, and the 40 cells of the printout.
// Every date here is a local calendar day and every offset a whole number of days.
#include "store/calc.h"
#include "store/rec.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

class DB;

namespace ScheduleMath {

// The fields of a task added after `tasks` (the project's tasks in list order): "name", "duration",
// "progress", "sort", and "preds" (the last task's id) or, for the first task, "start" (the
// project's "start" as stored, else `today`).
QMap<QString, QString> newTaskFields(const QList<const Rec*>& tasks, const Rec& project, const QDate& today);

// "preds" split at "," without the empty pieces, in their order.
QStringList predIds(const QString& preds);
// `preds` with `id` removed (its first occurrence) when present, else appended; joined with ",".
QString togglePred(const QString& preds, const QString& id);
// "—" for no predecessors; else the names of the predecessors joined with ", " ("?" for an id that
// names no record, "" for one without a name).
QString afterLabel(const QString& preds, const std::function<const Rec*(const QString&)>& find);

// Only the entries with two valid days (an offset beyond the calendar gives none).
QHash<QString, Calc::DaySpan> datedOnly(const QHash<QString, Calc::DaySpan>& dates);

// The chart's first day and number of days: from the earliest start to the latest finish plus 10
// days, at least 30. Without dates: from the project's start (else today), 40 days.
struct Range {
    QDate first;
    qint64 days = 40;
    bool operator==(const Range&) const = default;
};
Range dateRange(const QHash<QString, Calc::DaySpan>& dates, const QString& projectStart, const QDate& today);
// The same for the dates of a plan by position (entries without two valid days count as none).
Range dateRange(const QList<Calc::DaySpan>& dates, const QString& projectStart, const QDate& today);

// The percent done of a stored "progress": 0 when missing, negative or not a number, at most 100.
double progress(const QString& stored);

// Lengths of the chart in pixels at the current zoom. Row and band heights are whole pixels,
// shared with the task list so the rows line up.
struct Metrics {
    qreal dayW = 16;
    int headerH = 30;
    int rowH = 34;
    static Metrics at(qreal zoom);
    // The chart's size for a number of days and rows; never wider than a widget may be.
    int width(qint64 days) const;
    int height(qsizetype rows) const;
    // Left edge of the day `offset` days after the first day.
    qreal x(qint64 offset) const { return qreal(offset) * dayW; }
};

// The bar of the task in row `row` from day offset `start` to `finish`: at least one day wide,
// centred in its row (0.56 of the row high).
QRectF barRect(const Metrics& m, qsizetype row, qint64 start, qint64 finish);
// The done part of a bar.
QRectF progressRect(const QRectF& bar, double pct);
// The elbow from the middle of the predecessor's row at its finish to 2 short of the bar's left
// middle: 6 to the right, up or down, then across.
QPolygonF linkLine(const Metrics& m, qsizetype predRow, qint64 predFinish, const QRectF& bar);
// The arrow head whose tip touches the bar's left middle.
QPolygonF arrowHead(const QRectF& bar);

// The printout's chart cells of one task: filled from s (inclusive) to e (exclusive) of 40, for a
// task from day `start` to day `finish` of a span of `span` days (all counted from the first day).
struct Cells {
    qint64 s = 0, e = 0;
    bool operator==(const Cells&) const = default;
};
Cells cells(qint64 start, qint64 finish, qint64 span);

}  // namespace ScheduleMath
