#pragma once
// The schedule of one project: the screen title with the task count and the finish, the buttons,
// and one well with the task list on the left and the Gantt chart on the right, scrolled up and
// down together. The plan (list order, dates, chart) is worked out once per change of the records
// that can move it, coalesced, never while painting.
#include "kit/tnrefresh.h"
#include "store/modules.h"
#include "store/rec.h"
#include "store/scheduleinputs.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class GanttChart;
class PrintButton;
class QScrollArea;
class ScheduleTaskList;
class ScreenTitle;
class TnChromeButton;
struct RecChange;

class GanttView : public QWidget {
    Q_OBJECT
public:
    GanttView(const ModuleDef& m, const QString& projectId, QWidget* parent = nullptr);

    const QString& projectId() const { return projectId_; }
    // Adds a task after the last one of the list (or, for the first, at the project's start or today);
    // gives its id ("" without the project).
    static QString addTask(const QString& projectId);
    // Adds or removes one predecessor of a task, read afresh by id (a menu may have stayed open
    // while it changed), and saves it.
    static void togglePred(const QString& taskId, const QString& predId);

    // Brings everything up to date now (tests; normally coalesced after each change).
    void refreshNow();

    ScreenTitle* title() const { return title_; }
    ScheduleTaskList* taskList() const { return list_; }
    GanttChart* chart() const { return chart_; }
    QScrollArea* chartArea() const { return area_; }
    TnChromeButton* addButton() const { return add_; }
    TnChromeButton* pdfButton() const { return pdf_; }
    PrintButton* printButton() const { return print_; }

signals:
    // The project's name as the screen now shows it (for the print job's title).
    void projectRenamed(const QString& name);

private:
    void storeChanged(const RecChange& c);
    void refresh();
    void readWhole();
    bool readChanged();
    void showPlan(const QList<Calc::DaySpan>& dates, const QString& projectName);
    QString projectId_;
    // What the plan was worked out from, kept between changes: an edit of tasks that stay in
    // their places reads only those tasks again (`dirty_`); anything else reads the whole plan.
    ScheduleInputs inputs_;
    QList<qint64> sorts_;  // each row's "sort": a change of it moves the task in the list
    QSet<QString> dirty_;
    bool whole_ = true;
    QString shownName_;
    bool named_ = false;
    ScreenTitle* title_ = nullptr;
    TnChromeButton* add_ = nullptr;
    TnChromeButton* pdf_ = nullptr;
    PrintButton* print_ = nullptr;
    ScheduleTaskList* list_ = nullptr;
    GanttChart* chart_ = nullptr;
    QScrollArea* area_ = nullptr;
    TnCoalescer pending_{this, [this] { refresh(); }};
};
