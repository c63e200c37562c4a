#include "scheduletasklist.h"
#include "kit/tnplain.h"
#include "kit/tnwidgets.h"
#include "ganttview.h"
#include "kit/tnicon.h"
#include "kit/tnmenus.h"
#include "kit/tnui.h"
#include "records/binding.h"
#include "records/inputs.h"
#include "schedulemath.h"
#include "shell/focusorder.h"
#include "store/db.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace {
// Cell widths at 100 %, in the order of the row; the delete button has no caption.
constexpr qreal nameW = 190, startW = 150, daysW = 50, afterW = 90, pctW = 46, deleteW = 20;
constexpr qreal spacing = 6, padding = 8;
// Rows kept ready above and below the visible ones.
constexpr qsizetype spare = 3;

// A control Tab stops at (a control with a focus proxy is reached through the proxy).
bool tabStop(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisible() && w->isEnabled();
}

const QString& listTaskKind()
{
    static const QString k = QStringLiteral("task");
    return k;
}
}  // namespace

// --- AfterButton -------------------------------------------------------------------------------

AfterButton::AfterButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("After"));
}

void AfterButton::setLabel(const QString& label)
{
    if (label == label_)
        return;
    label_ = label;
    setToolTip(tnPlainTip(tnShortened(label)));
    nameForReaders();
    update();
}

void AfterButton::setRow(const QString& row)
{
    if (row == row_)
        return;
    row_ = row;
    nameForReaders();
}

void AfterButton::nameForReaders()
{
    // Announced with its task, the column's caption and the tasks it names, as a sighted user
    // reads them along the row.
    tnNameInRow(this, row_, QStringLiteral("After: ") + tnShortened(label_));
}

void AfterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont f = tnFont(11, TnWeight::regular);
    p.setFont(f);
    p.setPen(tnTheme().text);
    const QString shown = QFontMetrics(f).elidedText(label_, Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// --- TaskRow -------------------------------------------------------------------------------------

TaskRow::TaskRow(ScheduleTaskList* list) : QWidget(list), list_(list)
{
    auto field = [this](const QString& key) {
        return TextBinding::of([this, key] { return read(key); }, [this, key](const QString& t) { write(key, t); });
    };
    auto* row = new QHBoxLayout(this);
    name_ = new ThemedTextField(field(QStringLiteral("name")), QString(), false, this);
    start_ = new ThemedDate(field(QStringLiteral("start")), this);
    days_ = new NumberField(field(QStringLiteral("duration")), false, QString(), this);
    after_ = new AfterButton(this);
    pct_ = new NumberField(field(QStringLiteral("progress")), false, QString(), this);
    pct_->setPercent(true);
    delete_ = new QToolButton(this);
    delete_->setAutoRaise(true);
    delete_->setCursor(Qt::PointingHandCursor);
    for (NumberField* n : {days_, pct_})
        n->setMessageFloating(true);
    // Named as the captions above the columns read.
    tnNameInput(name_, QStringLiteral("Task"));
    tnNameInput(start_, QStringLiteral("Fixed start"));
    tnNameInput(days_, QStringLiteral("Days"));
    tnNameInput(pct_, QStringLiteral("% complete"));
    delete_->setToolTip(QStringLiteral("Delete task"));
    for (QWidget* w : std::initializer_list<QWidget*>{name_, start_, days_, after_, pct_, delete_})
        row->addWidget(w, 0, Qt::AlignVCenter);
    row->addStretch(1);

    connect(after_, &QPushButton::clicked, this, [this] {
        QMenu* menu = makeAfterMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(after_->mapToGlobal(QPoint(0, after_->height())));
    });
    connect(delete_, &QToolButton::clicked, this, [this] {
        // Deleting is immediate and asks nothing; the row goes back to the pool on the refresh.
        if (!id_.isEmpty())
            DB::shared().remove(id_);
    });
    // A key typed into a box of this row while the row is out of view brings it back first.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    tnOnAppearance(this, [this] { applyLook(); });
}

bool TaskRow::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::InputMethod)
        list_->bringIntoView(this);
    return QWidget::eventFilter(o, e);
}

void TaskRow::releaseFocus()
{
    // Given up before the row's task changes, so the box's own leaving (a refused entry shown as
    // kept) still concerns the task it showed.
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f))
        f->clearFocus();
}

void TaskRow::applyLook()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setContentsMargins(tnPx(padding), 0, tnPx(padding), 0);
    row->setSpacing(tnPx(spacing));
    name_->setFixedWidth(tnPx(nameW));
    start_->setFixedWidth(tnPx(startW));
    days_->setFixedWidth(tnPx(daysW));
    after_->setFixedSize(tnPx(afterW), tnPx(24));
    pct_->setFixedWidth(tnPx(pctW));
    delete_->setFixedSize(tnPx(deleteW), tnPx(deleteW));
    delete_->setIcon(TnIcon::icon(QStringLiteral("minus.circle.fill"), 16, tnTheme().dim));
    delete_->setIconSize(QSize(tnPx(16), tnPx(16)));
}

QString TaskRow::read(const QString& key) const
{
    const Rec* r = id_.isEmpty() ? nullptr : DB::shared().find(id_);
    return r ? r->s(key) : QString();
}

void TaskRow::write(const QString& key, const QString& text) const
{
    // Through the record binding: an unchanged value is not saved, a change is saved at once.
    if (!id_.isEmpty())
        recBinding(id_, key).write(text);
}

void TaskRow::bind(const QString& id)
{
    if (id == id_) {
        refresh();
        return;
    }
    // Given to another task: keys meant for the last one must not reach this one, and what was
    // typed for the last one must not show as this one's.
    releaseFocus();
    id_ = id;
    days_->reload();
    pct_->reload();
    refresh();
}

void TaskRow::refresh()
{
    name_->refresh();
    start_->refresh();
    days_->refresh();
    pct_->refresh();
    const DB& db = DB::shared();
    after_->setLabel(ScheduleMath::afterLabel(read(QStringLiteral("preds")),
                                              [&db](const QString& id) { return db.find(id); }));
    // The boxes and buttons after the name are named with their task, as the eye reads them along
    // the row (a fixed start's Set date and Clear date too).
    const QString task = tnOneLine(read(QStringLiteral("name")), 80);
    if (task != namedFor_) {
        namedFor_ = task;
        tnNameInRow(start_, task, QStringLiteral("Fixed start"));
        tnNameInRow(days_, task, QStringLiteral("Days"));
        tnNameInRow(pct_, task, QStringLiteral("% complete"));
        tnNameInRow(delete_, task);
        after_->setRow(task);
    }
}

QList<QWidget*> TaskRow::tabStops() const
{
    // The window's focus chain holds the row's controls in the order they were made (the row's
    // own order); a control with a focus proxy is reached through that proxy.
    QList<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && tabStop(w))
            stops.append(w);
    return stops;
}

QMenu* TaskRow::makeAfterMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    DB& db = DB::shared();
    const QString own = id_;
    const QStringList preds = ScheduleMath::predIds(read(QStringLiteral("preds")));
    for (const Rec* t : db.listRefs(listTaskKind(), list_->projectId())) {
        if (t->id == own)
            continue;
        const QString name = t->s(QStringLiteral("name"));
        const QString other = t->id;
        QAction* a = menu->addAction(tnMenuText(preds.contains(other) ? QStringLiteral("✓ ") + name : name));
        connect(a, &QAction::triggered, menu, [own, other] { GanttView::togglePred(own, other); });
    }
    return menu;
}

// --- ScheduleTaskList ------------------------------------------------------------------------------

ScheduleTaskList::ScheduleTaskList(QWidget* parent) : QWidget(parent)
{
    captions_ = new QWidget(this);
    auto* row = new QHBoxLayout(captions_);
    const QList<QPair<QString, qreal>> heads = {{QStringLiteral("TASK"), nameW},     {QStringLiteral("FIXED START"), startW},
                                                {QStringLiteral("DAYS"), daysW},     {QStringLiteral("AFTER"), afterW},
                                                {QStringLiteral("%"), pctW}};
    for (const auto& h : heads) {
        auto* l = new QLabel(h.first, captions_);
        l->setProperty("points", h.second);
        row->addWidget(l);
        captionLabels_.append(l);
    }
    row->addStretch(1);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    tnOnAppearance(this, [this] { applyLook(); });
}

int ScheduleTaskList::rowHeight() const { return tnPx(34); }
int ScheduleTaskList::headerHeight() const { return tnPx(30); }

int ScheduleTaskList::listWidth() const
{
    return tnPx(padding) * 2 + tnPx(nameW) + tnPx(startW) + tnPx(daysW) + tnPx(afterW) + tnPx(pctW) + tnPx(deleteW)
        + tnPx(spacing) * 5;
}

QSize ScheduleTaskList::sizeHint() const { return {listWidth(), headerHeight() + rowHeight() * 8}; }

void ScheduleTaskList::applyLook()
{
    auto* row = static_cast<QHBoxLayout*>(captions_->layout());
    row->setContentsMargins(tnPx(padding), 0, tnPx(padding), 0);
    row->setSpacing(tnPx(spacing));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, tnTheme().dim);
    for (QLabel* l : captionLabels_) {
        l->setFont(tnFont(8.5, TnWeight::heavy));
        l->setPalette(pal);
        l->setFixedWidth(tnPx(l->property("points").toReal()));
    }
    setFixedWidth(listWidth());
    layoutRows();
    update();
}

void ScheduleTaskList::setTasks(const QString& projectId, QStringList ids)
{
    // The task whose row holds the keyboard, and its place, should it leave the list.
    TaskRow* focused = rowOf(window()->focusWidget());
    const QString task = focused ? focused->taskId() : QString();
    const qsizetype was = index_.value(task, -1);
    projectId_ = projectId;
    ids_ = std::move(ids);
    index_.clear();
    index_.reserve(ids_.size());
    for (qsizetype k = ids_.size() - 1; k >= 0; --k)
        index_.insert(ids_[k], k);
    // A task deleted with the keyboard in its row: the keyboard goes to the task that took its
    // place (or the one before it), else to the control given for an empty list.
    FocusOrder::Handover keyboard;
    if (focused && !index_.contains(task))
        keyboard.note(focused);
    layoutRows();
    if (keyboard.due()) {
        TaskRow* next = ids_.isEmpty() ? nullptr : reveal(std::clamp<qsizetype>(was, 0, ids_.size() - 1));
        keyboard.to({next ? next->nameField() : nullptr, fallback_});
    }
}

void ScheduleTaskList::refreshRows()
{
    for (TaskRow* r : std::as_const(rows_))
        if (!r->isHidden())
            r->refresh();
}

void ScheduleTaskList::setOffset(int y)
{
    if (y == offset_)
        return;
    offset_ = y;
    layoutRows();
}

TaskRow* ScheduleTaskList::rowFor(const QString& id) const
{
    for (TaskRow* r : rows_)
        if (!id.isEmpty() && r->taskId() == id && !r->isHidden())
            return r;
    return nullptr;
}

void ScheduleTaskList::focusTask(const QString& id)
{
    const qsizetype at = index_.value(id, -1);
    if (at < 0)
        return;
    if (TaskRow* r = reveal(at))
        tnFocusNewRow(r->nameField());
}

TaskRow* ScheduleTaskList::rowOf(const QWidget* w) const
{
    for (; w && w != this; w = w->parentWidget())
        if (auto* r = qobject_cast<TaskRow*>(const_cast<QWidget*>(w)); r && r->parentWidget() == this)
            return r;
    return nullptr;
}

TaskRow* ScheduleTaskList::reveal(qsizetype at)
{
    const int top = headerHeight() + int(at) * rowHeight();
    int y = offset_;
    if (top < offset_)
        y = top;
    else if (top + rowHeight() > offset_ + height())
        y = top + rowHeight() - height();
    if (y != offset_) {
        emit offsetWanted(y);
        if (!rowFor(ids_.value(at)))  // nobody scrolls the list for it
            setOffset(y);
    }
    return rowFor(ids_.value(at));
}

void ScheduleTaskList::bringIntoView(TaskRow* r)
{
    const qsizetype at = r ? index_.value(r->taskId(), -1) : -1;
    if (at >= 0)
        reveal(at);
}

void ScheduleTaskList::focusChanged(QWidget* now)
{
    // A control of a row that is out of view, or only partly in it, took the focus: typing there
    // must change a task the user can see.
    bringIntoView(rowOf(now));
}

bool ScheduleTaskList::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    TaskRow* row = rowOf(focus);
    if (!row)
        return QWidget::focusNextPrevChild(next);
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const QList<QWidget*> stops = row->tabStops();
    const qsizetype at = stops.indexOf(focus);
    const qsizetype to = at + (next ? 1 : -1);
    if (at >= 0 && to >= 0 && to < stops.size()) {
        stops[to]->setFocus(reason);
        return true;
    }
    // Past the end of the row: the row of the neighbouring task.
    const qsizetype task = index_.value(row->taskId(), -1) + (next ? 1 : -1);
    if (task >= 0 && task < ids_.size()) {
        if (TaskRow* r = reveal(task)) {
            const QList<QWidget*> theirs = r->tabStops();
            if (!theirs.isEmpty()) {
                (next ? theirs.first() : theirs.last())->setFocus(reason);
                return true;
            }
        }
    }
    // Past the first or last task: the control before or after the whole list.
    auto step = [next](QWidget* w) { return next ? w->nextInFocusChain() : w->previousInFocusChain(); };
    for (QWidget* w = step(this); w && w != this; w = step(w)) {
        if (isAncestorOf(w) || w->window() != window())
            continue;
        if (tabStop(w)) {
            w->setFocus(reason);
            return true;
        }
    }
    return false;
}

void ScheduleTaskList::layoutRows()
{
    const int rowH = rowHeight(), headH = headerHeight();
    captions_->setGeometry(0, -offset_, width(), headH);
    const qsizetype n = ids_.size();
    const qsizetype first = std::max<qsizetype>(0, (offset_ - headH) / rowH - spare);
    const qsizetype last = std::min<qsizetype>(n - 1, (offset_ + height() - headH) / rowH + spare);

    // Rows that keep their task: it is in view, or the row holds the keyboard focus (typing there
    // must survive any scroll or refresh). The others go back to the pool.
    QWidget* focus = QApplication::focusWidget();
    QHash<QString, TaskRow*> kept;
    QList<TaskRow*> free;
    for (TaskRow* r : rows_) {
        const qsizetype at = index_.value(r->taskId(), -1);
        const bool inView = at >= first && at <= last;
        const bool focused = at >= 0 && focus && r->isAncestorOf(focus);
        if ((inView || focused) && !kept.contains(r->taskId())) {
            kept.insert(r->taskId(), r);
            r->refresh();
        } else {
            free.append(r);
        }
    }
    for (qsizetype i = first; i <= last; ++i) {
        if (kept.contains(ids_[i]))
            continue;
        TaskRow* r = free.isEmpty() ? nullptr : free.takeLast();
        if (!r) {
            r = new TaskRow(this);
            rows_.append(r);
        }
        r->bind(ids_[i]);
        kept.insert(ids_[i], r);
    }
    // Spare rows keep their last task until they are given another (scrolling back finds them).
    // A row whose task left the list lets the focus go rather than pass it to another row.
    for (TaskRow* r : free) {
        r->releaseFocus();
        r->hide();
    }
    QList<TaskRow*> shown = kept.values();
    for (TaskRow* r : std::as_const(shown)) {
        const qsizetype at = index_.value(r->taskId());
        r->setGeometry(0, int(headH + at * rowH - offset_), width(), rowH);
        r->show();
    }
    // Tab comes into the list at its first row in view (Shift+Tab at its last), as the rows stand:
    // rows made and given to other tasks as the list scrolls stand in the window's Tab order in the
    // order they were made.
    std::sort(shown.begin(), shown.end(),
              [this](TaskRow* a, TaskRow* b) { return index_.value(a->taskId()) < index_.value(b->taskId()); });
    if (shown != tabOrder_) {
        tabOrder_ = shown;
        FocusOrder::tabThrough(this, {shown.cbegin(), shown.cend()});
    }
}

void ScheduleTaskList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor c = tnTheme().panel;
    c.setAlphaF(0.4);
    p.fillRect(rect(), c);
}

void ScheduleTaskList::resizeEvent(QResizeEvent*) { layoutRows(); }

void ScheduleTaskList::wheelEvent(QWheelEvent* e) { emit wheeled(e); }
