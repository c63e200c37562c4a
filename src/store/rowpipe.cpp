#include "rowpipe.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

void RowPipe::Batch::append(const char* data, size_t size) {
    const size_t need = used_ + size + RecText::kPadding;
    if (need > cap_) {
        // Only a row far larger than a batch gets here.
        const size_t cap = std::max(need, cap_ * 2);
        std::unique_ptr<char[]> bigger(new char[cap]);
        if (used_) std::memcpy(bigger.get(), bytes_.get(), used_);
        bytes_ = std::move(bigger);
        cap_ = cap;
    }
    std::memcpy(bytes_.get() + used_, data, size);
    std::memset(bytes_.get() + used_ + size, 0, RecText::kPadding);
    used_ += size + RecText::kPadding;
    ends_.push_back(used_ - RecText::kPadding);
}

RowPipe::RowPipe(sqlite3_stmt* st, long long rows) : st_(st) {
    // Made here, on the caller's thread, below the size the C library maps afresh for each
    // allocation: an open then reuses memory the process already has.
    for (Batch& b : ring_) {
        b.ends_.reserve(kBatchRows);
        b.cap_ = kBatchBytes + 16 * 1024;
        b.bytes_.reset(new char[b.cap_]);
    }
    // A connection may be used from another thread, one thread at a time, unless SQLite was built
    // without threads.
    if ((rows < 0 || rows >= threadedFrom) && sqlite3_threadsafe() != 0) {
        try {
            thread_ = std::thread(&RowPipe::run, this);
            threaded_ = true;
        } catch (const std::system_error&) {
            // No thread to be had: read on the caller's thread.
        }
    }
}

RowPipe::~RowPipe() { stop(); }

// rc_ and error_ are written by the reader until it ends: joined first, it has ended.
int RowPipe::result() {
    stop();
    return rc_;
}

std::string RowPipe::error() {
    stop();
    return error_.empty() ? std::string(sqlite3_errstr(rc_)) : error_;
}

void RowPipe::stop() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

bool RowPipe::fill(Batch& b) {
    b.clear();
    int rc;
    while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, 0));
        if (!text) continue;
        b.append(text, size_t(sqlite3_column_bytes(st_, 0)));
        if (b.used_ >= kBatchBytes || b.size() >= kBatchRows) return true;
    }
    rc_ = rc;
    if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(sqlite3_db_handle(st_));
    return false;
}

void RowPipe::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_);
            // The batch at made_ is free once the caller has given back the one a ring before.
            cv_.wait(lock, [this] { return stop_ || made_ - taken_ < kRing; });
            if (stop_) return;
        }
        Batch& b = ring_[made_ % kRing];
        bool more = false;
        try {
            more = fill(b);
        } catch (const std::bad_alloc&) {
            // A row larger than the memory left: the read ends there, as a failed step would.
            b.clear();
            rc_ = SQLITE_NOMEM;
            error_.clear();
        }
        {
            const std::lock_guard<std::mutex> lock(m_);
            if (b.size() > 0) ++made_;
            ended_ = !more;
        }
        cv_.notify_all();
        if (!more) return;
    }
}

const RowPipe::Batch* RowPipe::next() {
    if (done_) return nullptr;
    if (!thread_.joinable()) {
        Batch& b = ring_[0];
        done_ = !fill(b);
        return b.size() > 0 ? &b : nullptr;
    }
    std::unique_lock<std::mutex> lock(m_);
    if (holding_) {
        ++taken_;
        holding_ = false;
        cv_.notify_all();
    }
    cv_.wait(lock, [this] { return made_ > taken_ || ended_; });
    if (made_ == taken_) {
        // Every row has been read: the connection is the caller's again once the reader is gone.
        lock.unlock();
        thread_.join();
        done_ = true;
        return nullptr;
    }
    holding_ = true;
    return &ring_[taken_ % kRing];
}
