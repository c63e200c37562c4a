#pragma once
// The Gantt chart: one painted widget with the date band, weekend shading, Monday rules, the now
// line, a bar per task with its percent done and name, and elbow links from each predecessor's
// finish to the task's start. It paints only the exposed rectangle: the day columns, the rows and
// the links that cross it, so a plan of thousands of tasks costs what is on screen.
#include "kit/tnaccess.h"
#include "schedulemath.h"
#include "store/scheduleinputs.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

// What the chart draws, worked out once per change of the records (never per paint).
struct GanttPlan {
    struct Link {
        qsizetype predRow = 0;
        qint64 predFinish = 0;  // day offset from the first day
    };
    struct Row {
        QString name;
        bool dated = false;
        qint64 start = 0, finish = 0;  // day offsets from the first day
        double pct = 0;
        QList<Link> links;
    };
    QDate first;
    qint64 days = 40;
    QList<Row> rows;
    // For each block of `linkBlock` rows, in list order, the rows with a link that runs through
    // it (from the predecessor's row to the task's row): a paint looks at the blocks it exposes
    // instead of at every task.
    static constexpr qsizetype linkBlock = 64;
    QList<QList<qsizetype>> linkRows;
    // The rows to look at for a paint of rows `from` to `to`: those rows and the ones whose links
    // run through them, in list order.
    QList<qsizetype> rowsToPaint(qsizetype from, qsizetype to) const;

    // The rows of `tasks` (list order) with the dates the store worked out from `in`, by position;
    // links to predecessors that are in the list and dated.
    static GanttPlan build(const QList<const Rec*>& tasks, const ScheduleInputs& in, const QList<Calc::DaySpan>& dates,
                           const ScheduleMath::Range& range);
    // Reads the name and percent done of row `k` again from its task.
    void reread(qsizetype k, const Rec& task);
    // Puts the same rows on new dates: bars, links and the link index (after an edit that kept the
    // tasks and their order).
    void redate(const ScheduleInputs& in, const QList<Calc::DaySpan>& dates, const ScheduleMath::Range& range);
};

// A screen reader meets a chart with a row per task: its name, dates and percent done.
class GanttChart : public QWidget, public TnAccessible {
    Q_OBJECT
public:
    explicit GanttChart(QWidget* parent = nullptr);
    void setPlan(GanttPlan plan);
    const GanttPlan& plan() const { return plan_; }
    // The plan to change in place; call planChanged() after.
    GanttPlan& planToChange() { return plan_; }
    void planChanged();
    ScheduleMath::Metrics metrics() const { return m_; }
    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Chart; }
    int accessibleItemCount() const override { return int(plan_.rows.size()); }
    QString accessibleItemName(int i) const override;
    QRect accessibleItemRect(int i) const override;
    QAccessible::Role accessibleItemRole() const override { return QAccessible::Row; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyLook();
    void paintGrid(QPainter& p, const QRect& r) const;
    void paintTask(QPainter& p, const QRect& r, qsizetype row, bool bar) const;
    GanttPlan plan_;
    ScheduleMath::Metrics m_;
};
