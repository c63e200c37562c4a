#pragma once
// Coalesced work: however often schedule() is called during one turn of the event loop, the function
// runs once, on the next turn. Owned as a member by the QObject it works for: the queued run goes
// with that object.
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

class TnCoalescer {
public:
    TnCoalescer(QObject* owner, std::function<void()> fn) : owner_(owner), fn_(std::move(fn)) {}
    TnCoalescer(const TnCoalescer&) = delete;
    TnCoalescer& operator=(const TnCoalescer&) = delete;

    // Marks the work pending and, unless it already was, queues one run on the next turn.
    void schedule()
    {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, owner_, [this] { flush(); });
    }
    // Marks the work pending without queueing a run (for owners that catch up later, e.g. when shown);
    // flush() runs it, and schedule() queues nothing while it stays pending.
    void defer() { pending_ = true; }
    bool pending() const { return pending_; }
    // Runs the pending work now, if any.
    void flush()
    {
        if (!pending_)
            return;
        pending_ = false;
        fn_();
    }
    // Drops the pending work (the owner brought itself up to date another way).
    void cancel() { pending_ = false; }

private:
    QObject* owner_;
    std::function<void()> fn_;
    bool pending_ = false;
};
