#include "rowwriter.h"

#include <utility>

RowWriter::RowWriter(Write write, std::function<void()> ready)
    : write_(std::move(write)), ready_(std::move(ready)), thread_(&RowWriter::run, this) {}

RowWriter::~RowWriter() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void RowWriter::add(const Rec& r) {
    {
        std::lock_guard lock(m_);
        // The same record typed into again before its row was begun: the newer state replaces it
        // in place. Only the last row is replaced, so no save moves before another.
        if (!queue_.empty() && queue_.back().id == r.id)
            queue_.back() = r;
        else
            queue_.push_back(r);
    }
    wake_.notify_one();
}

void RowWriter::wait() {
    std::unique_lock lock(m_);
    done_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool RowWriter::idle() const {
    std::lock_guard lock(m_);
    return queue_.empty() && !busy_;
}

QList<QString> RowWriter::takeOutcomes() {
    std::lock_guard lock(m_);
    return std::exchange(outcomes_, {});
}

void RowWriter::run() {
    std::unique_lock lock(m_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything is written
        Rec r = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        QString outcome = write_(r);
        r = Rec();  // let go before the lock is taken again
        lock.lock();
        outcomes_.append(std::move(outcome));
        busy_ = false;
        const bool idle = queue_.empty();
        lock.unlock();
        if (ready_) ready_();
        if (idle) done_.notify_all();
        lock.lock();
    }
}
