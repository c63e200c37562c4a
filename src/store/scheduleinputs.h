#pragma once
// What the schedule calculation reads of a project's tasks, held by position in list order, and
// the forward pass over it. DB::scheduleDates reads it afresh each time; the schedule screen keeps
// one and reads again only the tasks a change names, so an edit of one task of thousands does not
// parse every task again. The pass is the same either way.
#include "calc.h"
#include "rec.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <optional>
#include <vector>

class ScheduleInputs {
public:
    using Preds = QVarLengthArray<qsizetype, 2>;

    ScheduleInputs() = default;
    // `tasks` in list order; `project` the plan's project (its "start" anchors the plan), or null.
    ScheduleInputs(const QList<const Rec*>& tasks, const Rec* project);

    qsizetype size() const { return qsizetype(duration_.size()); }
    // The position of a task id, or -1.
    qsizetype position(const QString& id) const { return at_.value(QStringView(id), -1); }
    // Reads task `k` again from its record (the same task, its fields changed).
    void reread(qsizetype k, const Rec& task);
    // The predecessors of task `k` as positions, in the order written; ids that name no task of
    // the plan are left out.
    const Preds& preds(qsizetype k) const { return preds_[size_t(k)]; }

    // The start and finish day of every task, by position: a fixed start or the latest finish of
    // the predecessors plus the lag, whichever is later, then the duration (at least one day).
    // Cycles are cut where they close. A day beyond the calendar is an invalid QDate.
    QList<Calc::DaySpan> dates() const;

private:
    void read(qsizetype k, const Rec& task);
    std::optional<QDate> projectStart_;
    QList<QString> ids_;                // owns the texts the positions are looked up by
    QHash<QStringView, qsizetype> at_;
    std::vector<std::optional<QDate>> fixed_;
    std::vector<qint64> duration_, lag_;
    std::vector<Preds> preds_;
};
