#include "ganttview.h"
#include "ganttchart.h"
#include "kit/tncontrols.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "scheduleprint.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "schedulemath.h"
#include "scheduletasklist.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include "store/fmt.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
const QString& taskKind()
{
    static const QString k = QStringLiteral("task");
    return k;
}
}  // namespace

GanttView::GanttView(const ModuleDef& m, const QString& projectId, QWidget* parent)
    : QWidget(parent), projectId_(projectId)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    add_ = new TnChromeButton(QStringLiteral("plus"), QStringLiteral("Add Task"), true, false, buttons);
    pdf_ = new TnChromeButton(QStringLiteral("doc.richtext"), QStringLiteral("PDF"), false, false, buttons);
    print_ = new PrintButton(ScheduleOut::jobTitle(QString()), false, false, [id = projectId_] {
        return std::optional<PrintSource>(PrintSource::fromHtml(ScheduleOut::scheduleHTML(id)));
    }, buttons);
    row->addWidget(add_);
    row->addWidget(pdf_);
    row->addWidget(print_);
    title_ = new ScreenTitle(m, QString(), buttons, this);
    col->addWidget(title_);

    auto* well = new TnWell(16, this);
    auto* inside = new QWidget;
    auto* sides = new QHBoxLayout(inside);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(0);
    list_ = new ScheduleTaskList(inside);
    area_ = new QScrollArea(inside);
    // The chart is read, not worked: its area is no Tab stop (Tab goes from the list's last task on
    // to the controls after the list, and no key is lost on a bare area).
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(false);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->viewport()->setAutoFillBackground(false);
    chart_ = new GanttChart;
    area_->setWidget(chart_);
    chart_->setAutoFillBackground(false);
    tnStyleScrollBars(area_);
    list_->setFallback(add_);
    sides->addWidget(list_);
    sides->addWidget(area_, 1);
    well->body()->addWidget(inside);
    col->addWidget(well, 1);

    // One vertical scroll for both sides: the chart's bar leads, the list follows it.
    QScrollBar* vbar = area_->verticalScrollBar();
    connect(vbar, &QScrollBar::valueChanged, list_, &ScheduleTaskList::setOffset);
    connect(list_, &ScheduleTaskList::wheeled, vbar, [vbar](QWheelEvent* e) { QApplication::sendEvent(vbar, e); });
    connect(list_, &ScheduleTaskList::offsetWanted, vbar, &QScrollBar::setValue);

    connect(add_, &QPushButton::clicked, this, [this] {
        // The user goes on typing the new task's name.
        const QString id = addTask(projectId_);
        refreshNow();
        list_->focusTask(id);
    });
    connect(pdf_, &QPushButton::clicked, this, [this] {
        // Saving shows the busy cursor while a long plan is laid out (not over the save panel).
        PDFOut::saveHTML(ScheduleOut::scheduleHTML(projectId_), ScheduleOut::jobTitle(shownName_));
    });

    DB& db = DB::shared();
    connect(&db, &DB::changed, this, &GanttView::storeChanged);
    connect(&db, &DB::companyIDChanged, this, [this] {
        whole_ = true;
        pending_.schedule();
    });
    tnOnAppearance(this, [this, col] {
        col->setSpacing(tnPx(10));
        whole_ = true;
        pending_.schedule();
    });
    refresh();
}

void GanttView::storeChanged(const RecChange& c)
{
    // Tasks and the project move the plan; nothing else is drawn here.
    if (!c.touches({QLatin1String("task"), QLatin1String("project")}))
        return;
    if (c.reload)
        whole_ = true;
    for (const RecChange::Item& item : c.items) {
        if (whole_)
            break;
        if (item.kind == QLatin1String("project")) {
            whole_ = item.id == projectId_;
        } else if (item.kind == QLatin1String("task")) {
            const bool ours = inputs_.position(item.id) >= 0;
            if (item.op == RecChange::Op::changed && ours) {
                dirty_.insert(item.id);
            } else if (item.op == RecChange::Op::removed) {
                whole_ = ours;
            } else {
                // Added here, or moved here from another project.
                const Rec* r = DB::shared().find(item.id);
                whole_ = ours || (r && r->project == projectId_);
            }
        }
    }
    pending_.schedule();
}

void GanttView::refreshNow()
{
    pending_.cancel();
    refresh();
}

void GanttView::refresh()
{
    if (whole_ || !readChanged())
        readWhole();
    whole_ = false;
    dirty_.clear();
}

// The list, the store's date inputs and the chart's rows, all from one listing of the tasks.
void GanttView::readWhole()
{
    DB& db = DB::shared();
    const Rec* p = db.find(projectId_);
    const QList<const Rec*> tasks = db.listRefs(taskKind(), projectId_);
    inputs_ = ScheduleInputs(tasks, p);
    const QList<Calc::DaySpan> dates = inputs_.dates();
    static const QString sortKey = QStringLiteral("sort");
    QStringList ids;
    ids.reserve(tasks.size());
    sorts_.clear();
    sorts_.reserve(tasks.size());
    for (const Rec* t : tasks) {
        ids.append(t->id);
        sorts_.append(t->i(sortKey));
    }
    const auto range = ScheduleMath::dateRange(dates, p ? p->s(QStringLiteral("start")) : QString(), TnSystem::today());
    chart_->setPlan(GanttPlan::build(tasks, inputs_, dates, range));
    list_->setTasks(projectId_, std::move(ids));
    list_->setOffset(area_->verticalScrollBar()->value());
    showPlan(dates, p ? p->s(QStringLiteral("name")) : QString());
}

// Reads again only the tasks that changed, when each is still a task of this project in its
// place in the list; false (nothing touched) when one is not.
bool GanttView::readChanged()
{
    if (dirty_.isEmpty())
        return true;
    DB& db = DB::shared();
    static const QString sortKey = QStringLiteral("sort");
    QList<QPair<qsizetype, const Rec*>> changed;
    changed.reserve(dirty_.size());
    for (const QString& id : std::as_const(dirty_)) {
        const qsizetype k = inputs_.position(id);
        const Rec* r = db.find(id);
        if (k < 0 || !r || r->kind != taskKind() || r->project != projectId_ || r->company != db.companyID()
            || r->i(sortKey) != sorts_[k])
            return false;
        changed.append({k, r});
    }
    GanttPlan& plan = chart_->planToChange();
    for (const auto& [k, r] : changed) {
        inputs_.reread(k, *r);
        plan.reread(k, *r);
    }
    const Rec* p = db.find(projectId_);
    const QList<Calc::DaySpan> dates = inputs_.dates();
    plan.redate(inputs_, dates, ScheduleMath::dateRange(dates, p ? p->s(QStringLiteral("start")) : QString(), TnSystem::today()));
    chart_->planChanged();
    list_->refreshRows();
    showPlan(dates, p ? p->s(QStringLiteral("name")) : QString());
    return true;
}

// The subtitle (task count and latest finish) and the print job's title.
void GanttView::showPlan(const QList<Calc::DaySpan>& dates, const QString& name)
{
    QDate finish;
    for (const Calc::DaySpan& d : dates)
        if (d.start.isValid() && d.finish.isValid() && (!finish.isValid() || d.finish > finish))
            finish = d.finish;
    title_->setSubtitle(name + QStringLiteral(" · ") + Fmt::count(dates.size(), QStringLiteral("task")) + QStringLiteral(" · finish ")
                        + (finish.isValid() ? DateFmt::nice(finish) : QStringLiteral("—")));
    if (!named_ || name != shownName_) {
        named_ = true;
        shownName_ = name;
        print_->setTitle(ScheduleOut::jobTitle(name));
        emit projectRenamed(name);
    }
}

QString GanttView::addTask(const QString& projectId)
{
    DB& db = DB::shared();
    const Rec* p = db.find(projectId);
    if (!p)
        return {};
    const QMap<QString, QString> f = ScheduleMath::newTaskFields(db.listRefs(taskKind(), projectId), *p, TnSystem::today());
    return db.add(taskKind(), projectId, QString(), f).id;
}

void GanttView::togglePred(const QString& taskId, const QString& predId)
{
    DB& db = DB::shared();
    if (auto t = db.get(taskId)) {
        t->f.insert(QStringLiteral("preds"), ScheduleMath::togglePred(t->s(QStringLiteral("preds")), predId));
        db.save(*t);
    }
}
