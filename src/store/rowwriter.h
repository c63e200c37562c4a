#pragma once
// Writes the rows of large records on a thread of its own, so that a keystroke beside a field of
// megabytes does not wait for its whole record to be encoded and written again.
//
// Rows are written in the order they were given. A record given again while its earlier row still
// waits at the end of the queue (not yet begun) takes that row's place: only its latest state is
// written, and no other record's row is passed over. The store gives every write here while any is
// waiting, so the file never holds a later save without the earlier ones. wait() returns once every
// row given so far is written or has failed; the store calls it before anything else uses the
// connection, and before the file is read, copied, closed or replaced.
#include "rec.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class RowWriter {
public:
    // What writing one row came to: "" when it reached the file, else why not (a message for the
    // user, whole).
    using Write = std::function<QString(const Rec&)>;
    // write runs on the writer's thread, one row at a time; ready runs there too after each row,
    // to have the outcomes taken on the caller's thread (takeOutcomes()).
    RowWriter(Write write, std::function<void()> ready);
    ~RowWriter();  // writes what is queued, then ends the thread
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void add(const Rec& r);
    // Blocks until every row given so far is written (or failed).
    void wait();
    // True when no row is waiting or being written.
    bool idle() const;
    // The outcomes of the rows written since the last call, in order ("" for a row that reached the
    // file).
    QList<QString> takeOutcomes();

private:
    void run();

    Write write_;
    std::function<void()> ready_;
    mutable std::mutex m_;
    std::condition_variable wake_;  // a row was queued, or the writer is to stop
    std::condition_variable done_;  // the writer went idle
    std::deque<Rec> queue_;
    bool busy_ = false;  // a row taken from the queue is being written
    bool stop_ = false;
    QList<QString> outcomes_;
    std::thread thread_;  // last: started once everything above is made
};
