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

// Waits until the socket can be read or written; false past the deadline (none: wait for ever).
inline bool ready(int fd, short events, const Clock::time_point* deadline)
{
    for (;;) {
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            wait = int(std::min<long long>(left, 1 << 30));
        }
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, wait);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Writes all of it; false when the other side is gone or the deadline passed. Never raises SIGPIPE.
inline bool writeAll(int fd, const char* data, size_t n, const Clock::time_point* deadline = nullptr)
{
    while (n > 0) {
        if (!ready(fd, POLLOUT, deadline))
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

// Reads exactly n bytes; false at the end of the stream, on an error or past the deadline.
inline bool readAll(int fd, char* data, size_t n, const Clock::time_point* deadline = nullptr)
{
    while (n > 0) {
        if (!ready(fd, POLLIN, deadline))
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

inline bool writeNum(int fd, quint64 v, const Clock::time_point* deadline)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = char(v >> (8 * i) & 0xFF);
    return writeAll(fd, b, 8, deadline);
}

inline bool readNum(int fd, quint64* v, const Clock::time_point* deadline)
{
    unsigned char b[8];
    if (!readAll(fd, reinterpret_cast<char*>(b), 8, deadline))
        return false;
    *v = 0;
    for (int i = 7; i >= 0; --i)
        *v = *v << 8 | b[i];
    return true;
}

// A message's marker and header; its body, of the length that follows, is read or written by the
// caller (straight into a picture's rows, or from a pasted picture's bytes).
inline bool writeHead(int fd, quint32 marker, const QByteArray& header, quint64 bodyBytes,
                      const Clock::time_point* deadline = nullptr)
{
    return writeNum(fd, marker, deadline) && writeNum(fd, quint64(header.size()), deadline) &&
           writeAll(fd, header.constData(), size_t(header.size()), deadline) && writeNum(fd, bodyBytes, deadline);
}

// False when the stream ends, the marker is another or a length passes its bound.
inline bool readHead(int fd, quint32 marker, QByteArray* header, quint64* bodyBytes, quint64 maxBody,
                     const Clock::time_point* deadline = nullptr)
{
    quint64 m = 0, n = 0;
    if (!readNum(fd, &m, deadline) || m != marker || !readNum(fd, &n, deadline) || n > maxHeaderBytes)
        return false;
    header->resize(qsizetype(n));
    return readAll(fd, header->data(), size_t(n), deadline) && readNum(fd, bodyBytes, deadline) &&
           *bodyBytes <= maxBody;
}

}  // namespace PictureWire
