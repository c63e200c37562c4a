#pragma once
// The rows of the load, read ahead on a thread of their own while the caller decodes.
//
// Stepping SQLite through a large book is about a third of an open. A reader thread steps the
// statement and copies each row's text into one of a few reused batches, each text followed by
// zero bytes (RecText::kPadding), so the caller parses it where it lies. The caller takes the
// batches in order; every record, and all memory it keeps, is still made on the caller's thread.
//
// While the reader runs, it alone uses the statement's connection. It stops and is joined when
// the pipe is destroyed, also when the caller stops early (an exception while decoding). A small
// book, or a build of SQLite without threads, is read on the caller's thread, batch by batch,
// through the same calls.
#include "recdecoder.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3_stmt;

class RowPipe {
public:
    // One batch of row texts, in the statement's order.
    class Batch {
    public:
        struct Row {
            const char* data;  // followed by RecText::kPadding zero bytes
            size_t size;
        };
        size_t size() const { return ends_.size(); }
        Row operator[](size_t k) const {
            const size_t begin = k == 0 ? 0 : ends_[k - 1] + RecText::kPadding;
            return {bytes_.get() + begin, ends_[k] - begin};
        }

    private:
        friend class RowPipe;
        void clear() {
            used_ = 0;
            ends_.clear();
        }
        void append(const char* data, size_t size);
        std::unique_ptr<char[]> bytes_;
        size_t cap_ = 0, used_ = 0;
        std::vector<size_t> ends_;  // the end of each row's text (its padding follows)
    };

    // Reads the rows of `st` (the column 0 of each; rows whose column is NULL are skipped), on a
    // thread of its own when about `rows` or more are expected (-1: not known) and the SQLite
    // build allows it.
    RowPipe(sqlite3_stmt* st, long long rows);
    ~RowPipe();
    RowPipe(const RowPipe&) = delete;
    RowPipe& operator=(const RowPipe&) = delete;

    // The next batch, or null once every row has been read (or stepping failed). A batch stays
    // valid until the next call. Never gives an empty batch.
    const Batch* next();

    // SQLITE_DONE, or the code of the failed step and its message, once next() gave null. Asked
    // before that (the caller stopped early), they first stop the reader and wait for it to leave
    // the statement: then 0 (SQLITE_OK) unless the reader had reached the end. Either way the reader
    // has ended when they answer, and the connection is the caller's again.
    int result();
    std::string error();
    bool threaded() const { return threaded_; }

    // Books of fewer rows are read on the caller's thread: up to about a thousand records, a
    // second thread cost more than it saved (measured). Tests lower it to run small books
    // through the reader thread.
    static inline long long threadedFrom = 2000;

    // A batch closes after this many bytes of text or rows, whichever comes first.
    static constexpr size_t kBatchBytes = 96 * 1024;
    static constexpr size_t kBatchRows = 256;

private:
    static constexpr unsigned kRing = 4;

    bool fill(Batch& b);  // false once the statement is done; rc_ and error_ then hold the end
    void run();
    void stop();

    sqlite3_stmt* st_;
    Batch ring_[kRing];
    int rc_ = 0;
    std::string error_;
    bool threaded_ = false;
    bool done_ = false;     // every row has been given (and the reader joined)
    bool holding_ = false;  // threaded: the caller holds the batch at taken_

    // Shared with the reader thread (under m_): batches made and batches given back.
    std::mutex m_;
    std::condition_variable cv_;
    uint64_t made_ = 0, taken_ = 0;
    bool ended_ = false, stop_ = false;
    std::thread thread_;
};
