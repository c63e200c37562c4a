#pragma once
// The screen of the module "schedule": the project picker while no project is chosen, else the
// schedule of the chosen project. The module area builds it once per visit of the module; it
// follows the project filter, the company and the records itself (a deleted project, another
// company) and keeps the schedule's print job titled after the project's current name.
#include "ganttview.h"
#include "kit/tnrefresh.h"
#include "store/modules.h"
#include <QPointer>
#include <QString>
#include <QWidget>

class Printable;
class QVBoxLayout;

class ScheduleScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleScreen(const ModuleDef& m, QWidget* parent = nullptr);

    // What is shown: the schedule (null while the picker is shown) and the picker.
    GanttView* gantt() const { return gantt_; }
    QWidget* picker() const { return picker_; }
    Printable* printJob() const { return print_; }
    // Follows the project filter now (tests; normally coalesced).
    void flush() { pending_.flush(); }

private:
    void follow();
    ModuleDef m_;
    QVBoxLayout* body_ = nullptr;
    QPointer<GanttView> gantt_;
    QPointer<QWidget> picker_;
    Printable* print_ = nullptr;
    QString shownProject_;
    TnCoalescer pending_{this, [this] { follow(); }};
};
