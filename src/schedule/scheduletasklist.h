#pragma once
// The editable task list beside the chart. It builds rows of editors only for the tasks in view
// plus a margin and gives them to other tasks as the list scrolls, so a plan of thousands of tasks
// keeps a few dozen rows. A row shows one task by id: a refresh re-reads its fields in place, and
// the row that holds the keyboard focus is never handed to another task. A key typed there while
// the row is scrolled out of view brings the row back into view before it changes anything.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;
class ThemedTextField;
class ThemedDate;
class NumberField;
class ScheduleTaskList;

// The AFTER cell: the names of the task's predecessors; its menu is made when it opens.
class AfterButton : public QPushButton {
    Q_OBJECT
public:
    explicit AfterButton(QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return label_; }
    // The task whose predecessors it names, for a screen reader.
    void setRow(const QString& row);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void nameForReaders();
    QString label_;
    QString row_;
};

class TaskRow : public QWidget {
    Q_OBJECT
public:
    explicit TaskRow(ScheduleTaskList* list);
    const QString& taskId() const { return id_; }
    // Shows another task (or none: "").
    void bind(const QString& id);
    // Re-reads the task's fields; an editor with the focus is left as it is.
    void refresh();
    // The AFTER menu as it opens: one item per other task of the list, checked ones marked.
    QMenu* makeAfterMenu(QWidget* parent);
    // The controls Tab stops at, in the order of the row (those shown and enabled).
    QList<QWidget*> tabStops() const;
    // Takes the keyboard focus from the row's control that holds it, if any.
    void releaseFocus();

    ThemedTextField* nameField() const { return name_; }
    ThemedDate* startField() const { return start_; }
    NumberField* daysField() const { return days_; }
    NumberField* progressField() const { return pct_; }
    AfterButton* afterButton() const { return after_; }
    QToolButton* deleteButton() const { return delete_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void applyLook();
    QString read(const QString& key) const;
    void write(const QString& key, const QString& text) const;
    ScheduleTaskList* list_;
    QString id_;
    ThemedTextField* name_ = nullptr;
    ThemedDate* start_ = nullptr;
    NumberField* days_ = nullptr;
    AfterButton* after_ = nullptr;
    NumberField* pct_ = nullptr;
    QToolButton* delete_ = nullptr;
    QString namedFor_;  // the task name the boxes and buttons were last named with
};

class ScheduleTaskList : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleTaskList(QWidget* parent = nullptr);

    // The project's task ids in list order (after every change of the records).
    void setTasks(const QString& projectId, QStringList ids);
    const QString& projectId() const { return projectId_; }
    const QStringList& taskIds() const { return ids_; }
    // Re-reads the fields of the rows in view (the tasks and their order unchanged).
    void refreshRows();
    // The vertical scroll position shared with the chart, in pixels.
    void setOffset(int y);
    int offset() const { return offset_; }

    // Row heights shared with the chart (whole pixels at the current zoom).
    int rowHeight() const;
    int headerHeight() const;
    // The width the list needs at the current zoom.
    int listWidth() const;

    // The row showing a task, or null when it has none (not in view).
    TaskRow* rowFor(const QString& id) const;
    // Scrolls the task into view and gives its name box the keyboard (a task just added).
    void focusTask(const QString& id);
    // Scrolls a row that is out of view, or only partly in it, wholly into view.
    void bringIntoView(TaskRow* r);
    // Every row made so far (shown or kept for reuse).
    const QList<TaskRow*>& rows() const { return rows_; }
    // Takes the keyboard when the last task goes with the keyboard in its row ("Add Task").
    void setFallback(QWidget* control) { fallback_ = control; }

    QSize sizeHint() const override;

signals:
    // A wheel turned over the list: the owner scrolls list and chart together.
    void wheeled(QWheelEvent* e);
    // The list wants this scroll position (a focused row out of view): the owner scrolls list and
    // chart together, which comes back through setOffset().
    void offsetWanted(int y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // Tab and Shift+Tab go through the rows in the order of the tasks, not in the order the
    // recycled rows were made, and leave the list after its last or before its first task.
    bool focusNextPrevChild(bool next) override;

private:
    void applyLook();
    void layoutRows();
    // Scrolls so that the row of the task at index `at` is wholly in view; gives that row.
    TaskRow* reveal(qsizetype at);
    void focusChanged(QWidget* now);
    TaskRow* rowOf(const QWidget* w) const;
    QString projectId_;
    QStringList ids_;
    QHash<QString, qsizetype> index_;
    int offset_ = 0;
    QWidget* captions_ = nullptr;
    QList<QLabel*> captionLabels_;
    QList<TaskRow*> rows_;
    QList<TaskRow*> tabOrder_;  // the rows shown, in task order, as last put in the Tab order
    QPointer<QWidget> fallback_;
};
