#include "exchange/storestream.h"

#include <cstring>
#include <utility>

namespace {

constexpr qsizetype kDatabaseHeader = 100;
constexpr qsizetype kLogHeader = 32;
constexpr qsizetype kFrameHeader = 24;
constexpr quint32 kLogVersion = 3007000;

quint32 be32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[3]) << 24 | quint32(u[2]) << 16 | quint32(u[1]) << 8 | u[0];
}

bool validPageSize(quint32 size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// The log's running checksum over `size` bytes (a multiple of 8), in the byte order its magic
// number names.
void runSums(const char* p, qsizetype size, bool bigEndian, quint32& s1, quint32& s2)
{
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        s1 += (bigEndian ? be32(p + i) : le32(p + i)) + s2;
        s2 += (bigEndian ? be32(p + i + 4) : le32(p + i + 4)) + s1;
    }
}

}  // namespace

bool StoreStream::take(const char* data, qsizetype size, QByteArray& out)
{
    if (ended_)
        return true;
    if (kind_ == Kind::database && started_) {
        if (written_ + size > most_)
            return false;
        out.append(data, size);
        written_ += size;
        return true;
    }
    held_.append(data, size);
    if (!started_) {
        if (held_.size() < (kind_ == Kind::database ? kDatabaseHeader : kLogHeader))
            return true;
        if (!header(out))
            return false;
    }
    if (kind_ == Kind::database) {
        const QByteArray rest = std::exchange(held_, {});
        return rest.isEmpty() || take(rest.constData(), rest.size(), out);
    }
    frame(out);
    return true;
}

bool StoreStream::finish() const { return started_ || (kind_ == Kind::log && held_.isEmpty()); }

// Judges the header at the start of held_, writes it and takes it out of held_.
bool StoreStream::header(QByteArray& out)
{
    const char* h = held_.constData();
    if (kind_ == Kind::database) {
        if (std::memcmp(h, "SQLite format 3", 16) != 0)
            return false;
        const quint32 stored = quint32(uchar(h[16])) << 8 | uchar(h[17]);
        pageSize_ = stored == 1 ? 65536 : stored;
        const quint32 pages = be32(h + 28);
        if (!validPageSize(pageSize_) || pages == 0)
            return false;
        most_ = qint64(pages) * pageSize_;
        started_ = true;
        written_ = kDatabaseHeader;
        out.append(h, kDatabaseHeader);
        held_.remove(0, kDatabaseHeader);
        return true;
    }
    const quint32 magic = be32(h);
    pageSize_ = be32(h + 8);
    if ((magic != 0x377f0682 && magic != 0x377f0683) || be32(h + 4) != kLogVersion || !validPageSize(pageSize_))
        return false;
    bigEndianSums_ = magic & 1;
    runSums(h, 24, bigEndianSums_, sum1_, sum2_);
    if (sum1_ != be32(h + 24) || sum2_ != be32(h + 28))
        return false;
    salt1_ = be32(h + 16);
    salt2_ = be32(h + 20);
    started_ = true;
    written_ = committed_ = kLogHeader;
    out.append(h, kLogHeader);
    held_.remove(0, kLogHeader);
    return true;
}

// Writes every whole frame in held_ that carries the header's salts and the running checksum; the
// first that does not ends the log. A frame that ends a transaction marks how much is of use.
void StoreStream::frame(QByteArray& out)
{
    const qsizetype frameSize = kFrameHeader + qsizetype(pageSize_);
    qsizetype at = 0;
    for (; !ended_ && held_.size() - at >= frameSize; at += frameSize) {
        const char* f = held_.constData() + at;
        quint32 s1 = sum1_, s2 = sum2_;
        runSums(f, 8, bigEndianSums_, s1, s2);
        runSums(f + kFrameHeader, pageSize_, bigEndianSums_, s1, s2);
        if (be32(f) == 0 || be32(f + 8) != salt1_ || be32(f + 12) != salt2_ || s1 != be32(f + 16) ||
            s2 != be32(f + 20)) {
            ended_ = true;
            break;
        }
        sum1_ = s1;
        sum2_ = s2;
        out.append(f, frameSize);
        written_ += frameSize;
        if (be32(f + 4) != 0)  // the database's size after a commit: this frame ends a transaction
            committed_ = written_;
    }
    if (ended_)
        held_.clear();
    else
        held_.remove(0, at);
}
