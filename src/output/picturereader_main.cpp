// The picture reader: a program of the application's own in which every picture the application
// shows, prints or keeps is decoded, one after another, held by limits the system enforces on its
// memory and on the processor time of each picture. A file that needs more (whatever its header
// says) ends this program, never the application: the application then refuses the file as too
// large to read and starts another reader for the next picture. It answers questions on the
// socket it is given as its standard input, and ends when the application closes it, or the
// moment the thread of the application that started it ends (the application then has ended, or
// is ending, however it ended: a reader busy with a picture would otherwise read on for nobody).
// A question it refuses is answered with the reason; it never ends for one.
//
//   quarrow-picture-reader --memory-mb N --cpu-seconds N --parent PID
#include "output/picturereader_decode.h"
#include "output/picturereader_wire.h"
#include <QCoreApplication>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <chrono>
#include <fstream>
#include <thread>
#define QR_READER_SANITIZED 1
#endif

using namespace PictureWire;

#ifndef QR_READER_SANITIZED
// An allocation refused by the memory limit ends the reader at once, whichever library asked for
// it: a library that took the refusal as a broken file would have the file said to be damaged,
// where it is too large. The allocator is glibc's own, only watched.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

[[noreturn]] static void outOfMemory() { _exit(exitOutOfMemory); }
static void* checked(void* p, size_t n)
{
    if (!p && n)
        outOfMemory();
    return p;
}
void* malloc(size_t n) { return checked(__libc_malloc(n), n); }
void free(void* p) { __libc_free(p); }
void* calloc(size_t count, size_t n) { return checked(__libc_calloc(count, n), count * n); }
void* realloc(void* p, size_t n) { return checked(__libc_realloc(p, n), n); }
void* memalign(size_t alignment, size_t n) { return checked(__libc_memalign(alignment, n), n); }
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
void* valloc(size_t n) { return memalign(size_t(getpagesize()), n); }
void* pvalloc(size_t n)
{
    const size_t page = size_t(getpagesize());
    return memalign(page, (n + page - 1) / page * page);
}
int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *out = memalign(alignment, n);
    return 0;
}
}
#else
// The sanitizers map terabytes of shadow memory, which no limit on the address space or the data
// can leave room for: a sanitized reader watches its own resident memory instead, and keeps few
// freed blocks aside.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

static long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * long(getpagesize());
}

static void watchMemory(qint64 limitBytes)
{
    const long start = residentBytes();
    std::thread([=] {
        for (;;) {
            if (residentBytes() - start > limitBytes)
                _exit(exitOutOfMemory);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }).detach();
}
#endif

namespace {

// The picture in a format it goes over in.
QImage sendable(const QImage& img)
{
    if (img.isNull() || PictureWire::sendable(img.format()))
        return img;
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool answer(int fd, bool ok, const QString& why, QSize size = {}, const QImage& img = {}, bool recognised = false,
            const QStringList& kinds = {})
{
    Out out;
    out.num(ok).text(why).num(size.width()).num(size.height()).num(img.isNull() ? 0 : int(img.format())).num(recognised);
    out.num(kinds.size());
    for (const QString& k : kinds)
        out.text(k);
    const size_t row = img.isNull() ? 0 : size_t(img.width()) * size_t(img.depth() / 8);
    if (!writeHead(fd, answerMarker, out.bytes, quint64(row) * quint64(img.height())))
        return false;
    if (img.isNull())
        return true;
    if (size_t(img.bytesPerLine()) == row)
        return writeAll(fd, reinterpret_cast<const char*>(img.constBits()), row * size_t(img.height()));
    for (int y = 0; y < img.height(); ++y)
        if (!writeAll(fd, reinterpret_cast<const char*>(img.constScanLine(y)), row))
            return false;
    return true;
}

// Each picture gets `seconds` of processor time from now: past them the system ends the reader.
void limitTime(rlim_t seconds)
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const double spent = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                         double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    cpu.rlim_cur = std::min(cpu.rlim_max, rlim_t(std::ceil(spent)) + seconds);
    setrlimit(RLIMIT_CPU, &cpu);
}

// Bounds the memory the reader may take from the system, all its readings included.
bool limitMemory(qint64 bytes)
{
    const rlimit core{0, 0};  // a reader ended by its limits leaves no core file
    setrlimit(RLIMIT_CORE, &core);
#ifdef QR_READER_SANITIZED
    watchMemory(bytes);
    return true;
#else
    const rlimit data{rlim_t(bytes), rlim_t(bytes)};
    return setrlimit(RLIMIT_DATA, &data) == 0;
#endif
}

// Skips what is left of a question's body.
bool skip(int fd, quint64 n)
{
    char sink[1 << 16];
    while (n > 0) {
        const size_t part = size_t(std::min<quint64>(n, sizeof sink));
        if (!readAll(fd, sink, part))
            return false;
        n -= part;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // First of all, the reader ends with the thread that started it; a parent gone before the
    // signal was asked for is found out right after, by the parent it was told.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    qint64 memoryMb = 0, cpuSeconds = 0, parent = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--memory-mb") == 0)
            memoryMb = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cpu-seconds") == 0)
            cpuSeconds = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--parent") == 0)
            parent = std::atoll(argv[i + 1]);
    }
    if (parent <= 0 || getppid() != pid_t(parent))
        return 2;
    // Without its limits it reads nothing.
    if (memoryMb <= 0 || cpuSeconds <= 0 || !limitMemory(memoryMb << 20))
        return 2;
    QCoreApplication app(argc, argv);
    const int fd = 0;
    for (;;) {
        QByteArray header;
        quint64 body = 0;
        if (!readHead(fd, questionMarker, &header, &body, std::numeric_limits<quint64>::max()))
            return 0;  // the application closed the socket, or ended
        if (body > quint64(ImageFile::maxFileBytes)) {
            if (!skip(fd, body) ||
                !answer(fd, false, QStringLiteral("larger than %1 MB").arg(ImageFile::maxFileBytes >> 20)))
                return 0;
            continue;
        }
        QByteArray bytes(qsizetype(body), Qt::Uninitialized);
        if (!readAll(fd, bytes.data(), size_t(body)))
            return 0;
        In in{header};
        const auto op = Op(in.num());
        const qint64 boxWidth = in.num(), boxHeight = in.num();
        const QSize box(int(std::clamp<qint64>(boxWidth, -1, INT_MAX)), int(std::clamp<qint64>(boxHeight, -1, INT_MAX)));
        const auto scale = in.num() ? ImageFile::Scale::cover : ImageFile::Scale::within;
        const int allocationMb = int(in.num());
        ImageFile::DecodeLimits limits;
        limits.wholePixels = in.num();
        limits.heifPixels = in.num();
        const bool fromBytes = in.num();
        const QString path = in.text();
        const bool known = op == Op::read || op == Op::size || op == Op::recognised || op == Op::kinds;
        if (!in.whole() || !known) {
            if (!answer(fd, false, QStringLiteral("a question the picture reader does not know")))
                return 0;
            continue;
        }
        const QByteArray* data = fromBytes ? &bytes : nullptr;
        limitTime(rlim_t(cpuSeconds));
        QImageReader::setAllocationLimit(allocationMb);
        QString why;
        bool sent = false;
        switch (op) {
        case Op::read: {
            const QImage img = sendable(PictureDecode::read(path, data, box, scale, limits, &why));
            sent = answer(fd, !img.isNull(), why, img.size(), img);
            break;
        }
        case Op::size: {
            const QSize s = PictureDecode::size(path, data, limits, &why);
            sent = answer(fd, s.isValid(), why, s);
            break;
        }
        case Op::recognised:
            sent = answer(fd, true, {}, {}, {}, PictureDecode::recognised(path, data));
            break;
        case Op::kinds:
            sent = answer(fd, true, {}, {}, {}, false, PictureDecode::kinds());
            break;
        }
        if (!sent)
            return 0;
        // What a large picture left free goes back to the system before the next one; a trim after
        // every picture would cost the next one's reading as much again in page faults.
        if (mallinfo2().fordblks > size_t(64) << 20)
            malloc_trim(0);
    }
}
