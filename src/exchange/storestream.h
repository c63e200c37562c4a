#pragma once
// The data file and its log as they stream out of a backup: checked from their first bytes, so
// that an entry posing as a store (a few megabytes of zip that unpack to gigabytes of zeros) is
// refused before much of it is written, and never written beyond what a real store can hold.
// - The data file starts with a database header; it cannot be longer than the pages the header
//   counts (page count × page size).
// - The log starts with its own header and is a run of frames, each sealed with the header's salts
//   and a checksum that runs on from the one before. The database reads the frames up to the first
//   that is not sealed so and nothing after it, and of those it uses only the ones up to the last
//   commit frame (a frame that gives the database's size after its commit): usable() says how far
//   that is, so that the rest is never written.
#include <QByteArray>

class StoreStream {
public:
    enum class Kind { database, log };
    explicit StoreStream(Kind kind) : kind_(kind) {}

    // Takes the entry's next bytes and appends to `out` those to write. False when the entry
    // cannot be a store's (its header is wrong, or it runs past what its header allows).
    bool take(const char* data, qsizetype size, QByteArray& out);
    // At the entry's end: false when its header never came whole (an empty log is fine).
    bool finish() const;
    // True once the rest of the entry is of no use (the log's sealed frames are over): it need not
    // be read any further.
    bool over() const { return ended_; }
    // How much of a log the database uses: up to the end of its last commit frame (its header alone
    // when it has none, nothing when it is empty). Only that much of it is to be written.
    qint64 usable() const { return committed_; }

private:
    bool header(QByteArray& out);
    void frame(QByteArray& out);

    Kind kind_;
    QByteArray held_;      // bytes not yet judged: the header, or the frame that is coming in
    bool started_ = false; // the header was judged sound
    bool ended_ = false;   // the log's valid frames are over: the rest is not written
    qint64 written_ = 0;
    qint64 committed_ = 0; // the log up to the end of its last commit frame
    qint64 most_ = 0;      // the data file's size as its header gives it
    quint32 pageSize_ = 0;
    quint32 salt1_ = 0, salt2_ = 0;
    quint32 sum1_ = 0, sum2_ = 0;
    bool bigEndianSums_ = false;
};
