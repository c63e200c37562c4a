#include "schedulescreen.h"
#include "ganttview.h"
#include "money/pickproject.h"
#include "output/printcenter.h"
#include "scheduleprint.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QVBoxLayout>

ScheduleScreen::ScheduleScreen(const ModuleDef& m, QWidget* parent) : QWidget(parent), m_(m)
{
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    Nav& nav = Nav::shared();
    DB& db = DB::shared();
    connect(&nav, &Nav::projectIDChanged, this, [this] { pending_.schedule(); });
    connect(&db, &DB::companyIDChanged, this, [this] { pending_.schedule(); });
    connect(&db, &DB::changed, this, [this](const RecChange& c) {
        if (c.touches({QLatin1String("project"), QLatin1String("company")}))
            pending_.schedule();
    });
    follow();
}

void ScheduleScreen::follow()
{
    // The schedule is made again only when the project changes; the picker when it first shows.
    const auto project = Nav::shared().project();
    const QString id = project ? project->id : QString();
    if (id == shownProject_ && (gantt_ || picker_))
        return;
    shownProject_ = id;
    FocusOrder::Handover keyboard;
    keyboard.drop(gantt_);
    keyboard.drop(picker_);
    gantt_ = nullptr;
    picker_ = nullptr;
    print_ = nullptr;
    if (!project) {
        picker_ = new PickProject(m_, this);
        body_->addWidget(picker_);
        keyboard.to({picker_}, this);
        return;
    }
    gantt_ = new GanttView(m_, id, this);
    body_->addWidget(gantt_);
    // A project chosen in the picker: the keyboard goes on into its schedule.
    keyboard.to({gantt_}, this);
    // Level 1 while the schedule is on display; retitled when the project is renamed.
    auto make = [id]() -> std::optional<PrintSource> { return PrintSource::fromHtml(ScheduleOut::scheduleHTML(id)); };
    print_ = Printable::attach(gantt_, ScheduleOut::jobTitle(project->s(QStringLiteral("name"))), 1, make);
    Printable* job = print_;
    connect(gantt_, &GanttView::projectRenamed, job, [job, make](const QString& name) { job->setJob(ScheduleOut::jobTitle(name), make); });
}
