#include "output/imagefile.h"
#include "output/picturereader.h"
#include <QFile>
#include <QScopeGuard>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every picture is read by the picture reader program, in a process of its own under the system's
// limits: whatever a file holds, the application takes no more than the picture it asked for.
namespace ImageFile {

namespace {

using Op = PictureReader::Question::Op;

// The reader's answer, with the reason of a refusal in `why` (emptied otherwise).
PictureReader::Answer ask(Op op, QString* why = nullptr, const QString& path = {}, const QByteArray* bytes = nullptr,
                          QSize box = {}, Scale scale = Scale::within)
{
    PictureReader::Question q;
    q.op = op;
    q.path = path;
    q.bytes = bytes;
    q.box = box;
    q.cover = scale == Scale::cover;
    PictureReader::Answer a = PictureReader::ask(q);
    if (why)
        *why = a.ok ? QString() : a.why;
    return a;
}

}  // namespace

DecodeLimits& decodeLimits()
{
    static DecodeLimits limits;
    return limits;
}

QImage read(const QString& path, QSize box, Scale scale, QString* why)
{
    return ask(Op::read, why, path, nullptr, box, scale).image;
}

QImage fromData(const QByteArray& bytes, QSize box, Scale scale, QString* why)
{
    return ask(Op::read, why, {}, &bytes, box, scale).image;
}

bool readable(const QString& path, QString* why) { return !read(path, QSize(64, 64), Scale::within, why).isNull(); }

QSize size(const QString& path, QString* why) { return ask(Op::size, why, path).size; }

QSize sizeOfData(const QByteArray& bytes, QString* why) { return ask(Op::size, why, {}, &bytes).size; }

bool recognised(const QString& path)
{
    // Only a plain file: opening a named pipe (or a device) waits for a writer that may never come.
    // Opened without waiting and asked what it is once open, so that nothing put in its place
    // after a look at its name can hold this thread.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const qint64 fileSize = st.st_size;
    QByteArray head(1024, Qt::Uninitialized);
    const ssize_t got = ::read(fd, head.data(), size_t(head.size()));
    if (got <= 0)
        return false;
    head.truncate(qsizetype(got));
    const auto at = [&head](qsizetype i) { return i < head.size() ? uchar(head[i]) : 0x100; };
    const auto starts = [&head](const char* mark, qsizetype n) { return head.startsWith(QByteArrayView(mark, n)); };
    if (starts("\x89PNG\r\n\x1A\n", 8) || starts("\x8AMNG\r\n\x1A\n", 8) || starts("\xFF\xD8\xFF", 3) ||
        starts("GIF87a", 6) || starts("GIF89a", 6) || starts("BM", 2) || starts("II*\0", 4) || starts("MM\0*", 4) ||
        starts("icns", 4))
        return true;
    // An icon or a cursor: reserved, kind 1 or 2, and at least one picture.
    if (at(0) == 0 && at(1) == 0 && (at(2) == 1 || at(2) == 2) && at(3) == 0 && (at(4) | at(5)) != 0)
        return true;
    if (starts("RIFF", 4) && head.mid(8, 4) == "WEBP")
        return true;
    // HEIC and AVIF: a file-type box whose main brand is one of them.
    if (head.mid(4, 4) == "ftyp") {
        const QByteArray brand = head.mid(8, 4);
        return brand == "heic" || brand == "heix" || brand == "avif";
    }
    // The portable bitmaps, grey maps and pixmaps: "P1" to "P6", then a space.
    if (at(0) == 'P' && at(1) >= '1' && at(1) <= '6' && (at(2) == ' ' || (at(2) >= '\t' && at(2) <= '\r')))
        return true;
    const QByteArray start = head.left(256);
    if (start.contains("/* XPM */") || (head.startsWith("#define") && start.contains("_width")) || start.contains("<svg"))
        return true;
    // A TGA picture says so at its end (from version 2), or by a header of a kind read: true colour
    // or grey, uncompressed or run-length coded, without a colour table, of a depth read.
    char tail[18];
    if (fileSize >= 44 && ::pread(fd, tail, sizeof tail, off_t(fileSize - 18)) == ssize_t(sizeof tail) &&
        QByteArrayView(tail, sizeof tail) == QByteArrayView("TRUEVISION-XFILE.\0", 18))
        return true;
    if (head.size() >= 18 && at(1) == 0 && (at(2) == 2 || at(2) == 3 || at(2) == 10 || at(2) == 11) &&
        (at(16) == 8 || at(16) == 16 || at(16) == 24 || at(16) == 32) && (at(12) | at(13)) != 0 && (at(14) | at(15)) != 0)
        return true;
    // A wireless bitmap: kind 0, its sizes, and exactly their rows after them.
    if (at(0) == 0 && at(1) == 0) {
        qsizetype i = 2;
        const auto number = [&](qint64* v) {
            *v = 0;
            for (int n = 0; n < 4 && i < head.size(); ++n) {
                const uchar b = uchar(head[i++]);
                *v = *v << 7 | (b & 0x7F);
                if (!(b & 0x80))
                    return *v > 0;
            }
            return false;
        };
        qint64 w = 0, h = 0;
        return number(&w) && number(&h) && fileSize == i + h * ((w + 7) / 8);
    }
    return false;
}

QStringList patterns()
{
    // The kinds the picture reader reads: Qt's readers and libheif's.
    static const char* const kinds[] = {"bmp", "cur", "gif", "icns", "ico",  "jpeg", "jpg",  "mng",  "pbm",
                                        "pgm", "png", "ppm", "svg",  "svgz", "tga",  "tif",  "tiff", "wbmp",
                                        "webp", "xbm", "xpm", "heic", "heif", "avif"};
    QStringList out;
    for (const char* k : kinds)
        out << QStringLiteral("*.") + QLatin1String(k) << QStringLiteral("*.") + QString::fromLatin1(k).toUpper();
    return out;
}

}  // namespace ImageFile
