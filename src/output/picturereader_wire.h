#pragma once
// What the application and its picture reader program say to each other over the socket between
// them: a question (read a picture at a size, tell its size, whether it is a picture, which kinds
// are read) and its answer. Each message is a marker, a header of numbers and texts of a bounded
// length, and a body of raw bytes (the picture's file for a pasted picture, the pixels read), its
// length given first. A side reads nothing it has not checked: a length past its bound, a marker
// that is not the one expected or a header that does not end where it says is no message.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PictureWire {

inline constexpr quint32 questionMarker = 0x51525131;  // "QRQ1"
inline constexpr quint32 answerMarker = 0x51524131;    // "QRA1"
// A header holds a few numbers and texts: a reason, a path, the kinds read.
inline constexpr quint64 maxHeaderBytes = 1 << 20;

enum class Op : quint8 { read = 1, size = 2, recognised = 3, kinds = 4 };

// The reader program's exit code when it ended because a reading took more memory than it may.
inline constexpr int exitOutOfMemory = 86;

// The formats a picture goes over in as it is: whole bytes a pixel, no colour table.
inline bool sendable(QImage::Format f)
{
    switch (f) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return true;
    default:
        return false;
    }
}

// Numbers little-endian, texts as their UTF-8 length and bytes.
struct Out {
    QByteArray bytes;
    Out& num(qint64 v)
    {
        for (int i = 0; i < 8; ++i)
            bytes += char(quint64(v) >> (8 * i) & 0xFF);
        return *this;
    }
    Out& text(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        num(utf8.size());
        bytes += utf8;
        return *this;
    }
};

struct In {
    const QByteArray& bytes;
    qsizetype at = 0;
    bool ok = true;
    qint64 num()
    {
        if (!ok || bytes.size() - at < 8) {
            ok = false;
            return 0;
        }
        quint64 v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | uchar(bytes[at + i]);
        at += 8;
        return qint64(v);
    }
    QString text()
    {
        const qint64 n = num();
        if (!ok || n < 0 || n > bytes.size() - at) {
            ok = false;
            return {};
        }
        const QString s = QString::fromUtf8(bytes.constData() + at, qsizetype(n));
        at += qsizetype(n);
        return s;
    }
    // Whether every byte was read, and nothing was missing.
    bool whole() const { return ok && at == bytes.size(); }
};

using Clock = std::chrono::steady_clock;

// How long a side waits: until a deadline and, with `stop`, until that says to stop (asked every
// stopEveryMs as it waits: a reading the user cancelled ends within a moment).
struct Until {
    Clock::time_point deadline;
    bool (*stop)() = nullptr;
    static constexpr int stopEveryMs = 20;
    bool stopped() const { return stop && stop(); }
};

// Waits until the socket can be read or written; false past the deadline or once told to stop
// (none: wait for ever).
inline bool ready(int fd, short events, const Until* until)
{
    for (;;) {
        int wait = -1;
        if (until) {
            if (until->stopped())
                return false;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until->deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            wait = int(std::min<long long>(left, until->stop ? Until::stopEveryMs : 1 << 30));
        }
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, wait);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Writes all of it; false when the other side is gone or the wait ended. Never raises SIGPIPE.
inline bool writeAll(int fd, const char* data, size_t n, const Until* until = nullptr)
{
    while (n > 0) {
        if (!ready(fd, POLLOUT, until))
            return false;
        const ssize_t w = send(fd, data, std::min<size_t>(n, 1 << 20), MSG_NOSIGNAL);
        if (w < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Reads exactly n bytes; false at the end of the stream, on an error or when the wait ended.
inline bool readAll(int fd, char* data, size_t n, const Until* until = nullptr)
{
    while (n > 0) {
        if (!ready(fd, POLLIN, until))
            return false;
        const ssize_t r = recv(fd, data, std::min<size_t>(n, 1 << 20), 0);
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (r <= 0)
            return false;
        data += r;
        n -= size_t(r);
    }
    return true;
}

inline bool writeNum(int fd, quint64 v, const Until* until)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = char(v >> (8 * i) & 0xFF);
    return writeAll(fd, b, 8, until);
}

inline bool readNum(int fd, quint64* v, const Until* until)
{
    unsigned char b[8];
    if (!readAll(fd, reinterpret_cast<char*>(b), 8, until))
        return false;
    *v = 0;
    for (int i = 7; i >= 0; --i)
        *v = *v << 8 | b[i];
    return true;
}

// A message's marker and header; its body, of the length that follows, is read or written by the
// caller (straight into a picture's rows, or from a pasted picture's bytes).
inline bool writeHead(int fd, quint32 marker, const QByteArray& header, quint64 bodyBytes,
                      const Until* until = nullptr)
{
    return writeNum(fd, marker, until) && writeNum(fd, quint64(header.size()), until) &&
           writeAll(fd, header.constData(), size_t(header.size()), until) && writeNum(fd, bodyBytes, until);
}

// False when the stream ends, the marker is another or a length passes its bound.
inline bool readHead(int fd, quint32 marker, QByteArray* header, quint64* bodyBytes, quint64 maxBody,
                     const Until* until = nullptr)
{
    quint64 m = 0, n = 0;
    if (!readNum(fd, &m, until) || m != marker || !readNum(fd, &n, until) || n > maxHeaderBytes)
        return false;
    header->resize(qsizetype(n));
    return readAll(fd, header->data(), size_t(n), until) && readNum(fd, bodyBytes, until) &&
           *bodyBytes <= maxBody;
}

}  // namespace PictureWire
