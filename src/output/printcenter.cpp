/*
 * Keeps the print jobs of the screens on display, keyed by each screen's identity, and `Printable`
 * adds or removes its widget's job as that widget is shown, hidden or destroyed. Each add stamps
 * the entry with a rising sequence number, so `front` picks the highest level and then the latest
 * registration, and `printFront` runs it through the runner or the print engine. The `hasJob` flag
 * is recomputed on a later event-loop turn through the coalescer.
 */
#include "output/printcenter.h"
#include "kit/tnsystem.h"
#include "output/printengine.h"
#include <QApplication>
#include <QEvent>
#include <QWidget>

PrintCenter& PrintCenter::shared()
{
    static PrintCenter* pc = new PrintCenter();  // lives for the whole process
    return *pc;
}

PrintCenter::PrintCenter(QObject* parent) : QObject(parent) {}

void PrintCenter::add(const QUuid& id, int level, const PrintJob& job)
{
    // The pre-increment gives every add, including a re-add of the same id (which `insert`
    // replaces), a number above all earlier ones.
    jobs_.insert(id, Entry{level, ++seq_, job});
    refresh();
}

void PrintCenter::update(const QUuid& id, const PrintJob& job)
{
    auto it = jobs_.find(id);
    if (it != jobs_.end())
        it->job = job;
}

void PrintCenter::remove(const QUuid& id)
{
    if (jobs_.remove(id))
        refresh();
}

std::optional<PrintJob> PrintCenter::front() const
{
    const Entry* best = nullptr;
    for (const Entry& e : jobs_)
        if (!best || e.level > best->level || (e.level == best->level && e.seq > best->seq))
            best = &e;
    if (!best)
        return std::nullopt;
    return best->job;
}

void PrintCenter::printFront()
{
    const std::optional<PrintJob> job = front();
    if (!job) {
        TnSystem::beep();
        return;
    }
    if (runner_)
        runner_(*job);
    else
        PrintEngine::run(*job);
}

void PrintCenter::refresh()
{
    // The flag follows on a later turn of the event loop, once per change of state.
    if (jobs_.isEmpty() != hasJob_)
        return;
    flag_.schedule();
}

void PrintCenter::updateFlag()
{
    const bool now = !jobs_.isEmpty();
    // Checked again because by this later turn the registry may be back where it was: an add and a
    // remove in one turn emit nothing.
    if (now == hasJob_)
        return;
    hasJob_ = now;
    emit hasJobChanged(hasJob_);
}

Printable* Printable::attach(QWidget* w, const QString& title, int level,
                             std::function<std::optional<PrintSource>()> make)
{
    return new Printable(w, level, PrintJob{title, std::move(make)});
}

Printable::Printable(QWidget* w, int level, PrintJob job, PrintCenter* center)
    : QObject(w), center_(center ? center : &PrintCenter::shared()), id_(QUuid::createUuid()), level_(level),
      job_(std::move(job))
{
    w->installEventFilter(this);
    // A widget already visible sends no Show event, so it registers at once.
    if (w->isVisible())
        show();
}

Printable::~Printable() { hide(); }

void Printable::setJob(const QString& title, std::function<std::optional<PrintSource>()> make)
{
    job_ = PrintJob{title, std::move(make)};
    // While unregistered, the new job only waits in `job_` and goes to the center on the next
    // show.
    if (registered_ && center_)
        center_->update(id_, job_);
}

bool Printable::eventFilter(QObject* o, QEvent* e)
{
    if (o == parent()) {
        if (e->type() == QEvent::Show)
            show();
        else if (e->type() == QEvent::Hide)
            hide();
    }
    return QObject::eventFilter(o, e);
}

void Printable::show()
{
    if (!center_)
        return;
    // A screen that comes on display again gets a new sequence number.
    center_->add(id_, level_, job_);
    registered_ = true;
}

void Printable::hide()
{
    if (registered_ && center_)
        center_->remove(id_);
    registered_ = false;
}
