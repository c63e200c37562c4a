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
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(false);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->viewport()->setAutoFillBackground(false);
    chart_ = new GanttChart;
    area_->setWidget(chart_);
    chart_->setAutoFillBackground(false);
    tnStyleScrollBars(area_);
    sides->addWidget(list_);
    sides->addWidget(area_, 1);
    well->body()->addWidget(inside);
    col->addWidget(well, 1);

    // One vertical scroll for both sides: the chart's bar leads, the list follows it.
    QScrollBar* vbar = area_->verticalScrollBar();
    connect(vbar, &QScrollBar::valueChanged, list_, &ScheduleTaskList::setOffset);
    connect(list_, &ScheduleTaskList::wheeled, vbar, [vbar](QWheelEvent* e) { QApplication::sendEvent(vbar, e); });

    connect(add_, &QPushButton::clicked, this, [this] { addTask(projectId_); });
    connect(pdf_, &QPushButton::clicked, this, [this] {
        // Saving shows the busy cursor while a long plan is laid out (not over the save panel).
        PDFOut::saveHTML(ScheduleOut::scheduleHTML(projectId_), ScheduleOut::jobTitle(shownName_));
    });

    DB& db = DB::shared();
    connect(&db, &DB::changed, this, &GanttView::storeChanged);
    connect(&db, &DB::companyIDChanged, this, [this] { pending_.schedule(); });
    tnOnAppearance(this, [this, col] {
        col->setSpacing(tnPx(10));
        pending_.schedule();
    });
    refresh();
}

void GanttView::storeChanged(const RecChange& c)
{
    // Tasks and the project move the plan; nothing else is drawn here.
    if (c.touches({QLatin1String("task"), QLatin1String("project")}))
        pending_.schedule();
}

void GanttView::refreshNow()
{
    pending_.cancel();
    refresh();
}

void GanttView::refresh()
{
    DB& db = DB::shared();
    const Rec* p = db.find(projectId_);
    const QString name = p ? p->s(QStringLiteral("name")) : QString();
    const QList<const Rec*> tasks = db.listRefs(taskKind(), projectId_);
    const auto dates = ScheduleMath::datedOnly(db.scheduleDates(projectId_));
    const auto range = ScheduleMath::dateRange(dates, p ? p->s(QStringLiteral("start")) : QString(), TnSystem::today());

    QDate finish;
    for (const Calc::DaySpan& d : dates)
        if (!finish.isValid() || d.finish > finish)
            finish = d.finish;
    title_->setSubtitle(name + QStringLiteral(" · ") + QString::number(tasks.size()) + QStringLiteral(" tasks · finish ")
                        + (finish.isValid() ? DateFmt::nice(finish) : QStringLiteral("—")));

    QStringList ids;
    ids.reserve(tasks.size());
    for (const Rec* t : tasks)
        ids.append(t->id);
    chart_->setPlan(GanttPlan::build(tasks, dates, range));
    list_->setTasks(projectId_, std::move(ids));
    list_->setOffset(area_->verticalScrollBar()->value());

    if (!named_ || name != shownName_) {
        named_ = true;
        shownName_ = name;
        print_->setTitle(ScheduleOut::jobTitle(name));
        emit projectRenamed(name);
    }
}

void GanttView::addTask(const QString& projectId)
{
    DB& db = DB::shared();
    const Rec* p = db.find(projectId);
    if (!p)
        return;
    const QMap<QString, QString> f = ScheduleMath::newTaskFields(db.listRefs(taskKind(), projectId), *p, TnSystem::today());
    db.add(taskKind(), projectId, QString(), f);
}

void GanttView::togglePred(const QString& taskId, const QString& predId)
{
    DB& db = DB::shared();
    if (auto t = db.get(taskId)) {
        t->f.insert(QStringLiteral("preds"), ScheduleMath::togglePred(t->s(QStringLiteral("preds")), predId));
        db.save(*t);
    }
}
