// Unpacking a backup archive: every entry is checked before anything is written, the database
// entry is unpacked and checked before the rest (as it streams, then as a store), and what was
// written is on the disk before the caller moves it into place.
#include "exchange/backup.h"
#include "exchange/storestream.h"

#include "store/db.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QString kDataFile = QStringLiteral("quarrow.sqlite");
const QString kUnpackLockFile = QStringLiteral("quarrow.lock");

// A file or folder name inside the top folder of a backup: "" when the entry name is refused.
// Names are split on "/" only; a backslash, an empty, "." or ".." part, an absolute path or a
// drive letter refuses the whole archive.
QStringList entryParts(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return {};
    if (name.size() >= 2 && name[1] == u':')
        return {};
    QStringList parts = name.split(u'/');
    if (parts.last().isEmpty())
        parts.removeLast();  // a folder entry ends in "/"
    for (const QString& p : parts)
        if (p.isEmpty() || p == u"." || p == u"..")
            return {};
    return parts;
}

QString quoted(const QString& name) { return u'\u201C' + name + u'\u201D'; }

// Megabytes as the messages give them, rounded up: "needs 1 MB" rather than "needs 0 MB".
qint64 megabytes(qint64 bytes) { return (bytes + 999'999) / 1'000'000; }

// What a reader of an entry's bytes says after each piece: read on, stop reading (it has all it
// needs), or stop the unpack (the bytes are not a store's; a file could not be written).
enum class Took { more, enough, refused, failed };

// How often, in bytes read, the room left on the disk is looked at again.
constexpr qint64 kLookAtRoomEvery = qint64(4) << 20;

quint64 le(const uchar* p, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Up to `n` bytes of the open file from `at`, read without moving the file's position (libzip
// reads the same open file).
QByteArray readAt(int fd, qint64 at, qint64 n)
{
    QByteArray out(qsizetype(std::max<qint64>(0, n)), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < out.size()) {
        const ssize_t r = pread(fd, out.data() + got, size_t(out.size() - got), off_t(at + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    out.truncate(got);
    return out;
}

// True when every name in the archive's central directory is free of zero bytes. libzip turns a
// zero byte inside a name into a space ("a\0b" reads as "a b"), so such a name can only be seen in
// the directory's own bytes. Read from the file libzip opened, not from the archive's name again.
// False too when the directory cannot be found where the end record says (libzip has opened the
// archive already, so that does not happen to a sound one).
bool namesHaveNoZeroByte(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    const qint64 size = st.st_size;
    // The end record (22 bytes and a comment of up to 65,535) closes the file.
    const qint64 tailAt = std::max<qint64>(0, size - (22 + 0xFFFF + 20));
    const QByteArray tail = readAt(fd, tailAt, size - tailAt);
    const auto* t = reinterpret_cast<const uchar*>(tail.constData());
    qsizetype end = -1;
    for (qsizetype i = tail.size() - 22; i >= 0; --i)
        if (le(t + i, 4) == 0x06054b50) {
            end = i;
            break;
        }
    if (end < 0)
        return false;
    quint64 count = le(t + end + 10, 2), cdSize = le(t + end + 12, 4);
    qint64 cdEnd = tailAt + end;  // the directory ends where the end record (or its 64-bit form) starts
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || le(t + end + 16, 4) == 0xFFFFFFFF) {
        // The 64-bit end record, found through its locator just before the end record.
        if (end < 20 || le(t + end - 20, 4) != 0x07064b50)
            return false;
        const qint64 at = qint64(le(t + end - 20 + 8, 8));
        const QByteArray record = at < 0 || at > size - 56 ? QByteArray() : readAt(fd, at, 56);
        const auto* rec = reinterpret_cast<const uchar*>(record.constData());
        if (record.size() != 56 || le(rec, 4) != 0x06064b50)
            return false;
        count = le(rec + 32, 8);
        cdSize = le(rec + 40, 8);
        cdEnd = at;
    }
    if (cdSize > quint64(cdEnd))
        return false;
    const QByteArray cd = readAt(fd, cdEnd - qint64(cdSize), qint64(cdSize));
    if (quint64(cd.size()) != cdSize)
        return false;
    const auto* c = reinterpret_cast<const uchar*>(cd.constData());
    qsizetype at = 0;
    for (quint64 k = 0; k < count; ++k) {
        if (at + 46 > cd.size() || le(c + at, 4) != 0x02014b50)
            return false;
        const qsizetype nameLen = qsizetype(le(c + at + 28, 2));
        const qsizetype rest = nameLen + qsizetype(le(c + at + 30, 2)) + qsizetype(le(c + at + 32, 2));
        if (at + 46 + rest > cd.size())
            return false;
        if (memchr(c + at + 46, 0, size_t(nameLen)))
            return false;
        at += 46 + rest;
    }
    return true;
}

// The database and its log: unpacked first, and the database checked, before the rest.
int storeRank(const QString& path, const QString& top)
{
    if (path == top + u'/' + kDataFile)
        return 0;
    if (path == top + u'/' + kDataFile + QStringLiteral("-wal"))
        return 1;
    return 2;
}


}  // namespace

namespace Backup {

Limits& limits()
{
    static Limits l;
    return l;
}

Unpack unpack(const QString& archive, const QString& into, const QString& top, QString* why,
              const Progress& progress)
{
    // The archive is opened once: the names checked below and every entry unpacked are of that one
    // file, whatever stands at its name meanwhile.
    const std::unique_ptr<QFile> file = SaveFile::openPlain(archive);
    if (!file)
        return Unpack::refused;
    const int zipFd = fcntl(file->handle(), F_DUPFD_CLOEXEC, 0);
    int err = 0;
    zip_t* z = zipFd >= 0 ? zip_fdopen(zipFd, ZIP_CHECKCONS, &err) : nullptr;
    if (!z) {
        if (zipFd >= 0)
            close(zipFd);
        return Unpack::refused;
    }
    const std::unique_ptr<zip_t, void (*)(zip_t*)> closer(z, [](zip_t* a) { zip_discard(a); });
    // A refusal says what is wrong with the archive, unless it holds no data file at all: then
    // that is all there is to say (`why` stays empty).
    const bool holdsStore = zip_name_locate(z, (top + u'/' + kDataFile).toUtf8().constData(), 0) >= 0;
    auto refuse = [&](const QString& reason) {
        if (why)
            *why = holdsStore ? reason : QString();
        return Unpack::refused;
    };
    auto damaged = [&](const QString& name) {
        return refuse(QStringLiteral("The backup is damaged: %1 in it cannot be read whole.").arg(quoted(name)));
    };

    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n < 0)
        return refuse(QStringLiteral("The backup is damaged."));
    if (n > limits().entries)
        return refuse(QStringLiteral("The backup holds %1 entries, more than the %2 a backup may hold.")
                          .arg(n)
                          .arg(limits().entries));
    if (!namesHaveNoZeroByte(file->handle()))
        return refuse(QStringLiteral("The backup holds a name with a zero byte in it, which no file name holds."));

    // First every entry is checked; nothing is written for an archive that is refused.
    struct Entry {
        zip_uint64_t index;
        QString path;  // relative to `into`
        bool folder;
        zip_uint64_t size;
    };
    QList<Entry> plan;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return refuse(QStringLiteral("The backup is damaged."));
        const QString name = QString::fromUtf8(st.name);
        if (name.startsWith(QLatin1String("__MACOSX/")) || name == QLatin1String("__MACOSX"))
            continue;
        const QStringList parts = entryParts(name);
        if (parts.isEmpty())
            return refuse(QStringLiteral("The backup holds %1, a name that reaches outside the folder it is unpacked into.")
                              .arg(quoted(name)));
        if (parts.first() != top)
            return refuse(QStringLiteral("The backup holds %1 beside the folder %2; a backup holds that folder alone.")
                              .arg(quoted(name), quoted(top)));
        // The log's index is made anew by the first connection that opens the data file, and it
        // would be written before the data file is known to be a store.
        if (parts.size() == 2 && (parts[1] == kUnpackLockFile || parts[1] == kDataFile + QStringLiteral("-shm")))
            continue;
        const bool folder = name.endsWith(u'/');
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        if (zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attr) != 0)
            return damaged(name);
        if (opsys == ZIP_OPSYS_UNIX) {
            const mode_t type = mode_t(attr >> 16) & S_IFMT;
            if (type != 0 && type != (folder ? S_IFDIR : S_IFREG))  // a link, a device, a pipe
                return refuse(QStringLiteral("The backup holds %1 as a link or a device; a backup holds only files "
                                             "and folders.")
                                  .arg(quoted(name)));
        }
        if (folder && st.size != 0)
            return damaged(name);
        if (st.size > zip_uint64_t(limits().bytes) || (total += qint64(st.size)) > limits().bytes)
            return refuse(QStringLiteral("The backup unpacks to more than %1 MB, more than a backup may hold.")
                              .arg(limits().bytes / 1'000'000));
        plan.append({zip_uint64_t(i), parts.join(u'/'), folder, st.size});
    }
    std::stable_sort(plan.begin(), plan.end(), [&top](const Entry& a, const Entry& b) {
        return storeRank(a.path, top) < storeRank(b.path, top);
    });
    if (plan.isEmpty() || plan.first().folder || storeRank(plan.first().path, top) != 0)
        return refuse({});  // no database: not one of ours, and nothing is unpacked

    // The disk keeps some room free whatever the archive holds: what its entries claim is checked
    // first, and the room left is looked at again as the files are written.
    QStorageInfo disk(into);
    const auto noRoom = [&](qint64 toWrite, const QString& what) {
        if (!disk.isValid() || disk.bytesAvailable() < 0 || toWrite + limits().spare <= disk.bytesAvailable())
            return false;
        if (why)
            *why = QStringLiteral("it needs %1 MB free on the disk: %2 MB for %3 and %4 MB to spare; the "
                                  "disk has %5 MB free")
                       .arg(megabytes(toWrite + limits().spare))
                       .arg(megabytes(toWrite))
                       .arg(what)
                       .arg(megabytes(limits().spare))
                       .arg(disk.bytesAvailable() / 1'000'000);
        return true;
    };
    if (noRoom(total, QStringLiteral("its files")))
        return Unpack::failed;

    const QDir base(into);
    const QString canonicalBase = QFileInfo(into).canonicalFilePath();
    if (canonicalBase.isEmpty())
        return Unpack::failed;
    qint64 done = 0;  // read, for the progress (the log is read twice, and counted once)
    // Still to be written: the entries not begun, and what the one under way has yet to write (the
    // log's first pass reads it without writing, and then it writes only what the database uses).
    qint64 notBegun = total;
    qint64 entryLeft = 0;
    qint64 lookedAt = 0;  // how much was read when the free room was last looked at
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // Once the database and its side files are out, the database must be one of ours before
    // anything else is unpacked: an archive of anything else, however large, stops there.
    bool storeChecked = false;
    auto storeIsOurs = [&] {
        storeChecked = true;
        return DB::isStoreFile(base.filePath(top + u'/' + kDataFile));
    };
    // Reads an entry piece by piece into `take` until it ends or `take` has what it needs (the rest
    // is then not read at all); an outcome when the unpack stops there. A `counted` read moves the
    // progress on; every read looks at the room left on the disk now and then.
    qint64 readSoFar = 0;
    const auto readEntry = [&](const Entry& e, bool counted,
                               const std::function<Took(const char*, qint64)>& take) -> std::optional<Unpack> {
        zip_file_t* zf = zip_fopen_index(z, e.index, 0);
        if (!zf)
            return damaged(e.path);
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closing(zf, zip_fclose);
        zip_uint64_t got = 0;
        for (;;) {
            const zip_int64_t r = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
            if (r < 0 || got + zip_uint64_t(r) > e.size)  // damaged, or more than it declared
                return damaged(e.path);
            if (r == 0)
                return got == e.size ? std::nullopt : std::optional(damaged(e.path));
            got += zip_uint64_t(r);
            if (counted)
                done += r;
            if (progress && total > 0 && !progress(double(done) / double(total)))
                return Unpack::cancelled;
            readSoFar += r;
            if (readSoFar - lookedAt >= kLookAtRoomEvery) {
                lookedAt = readSoFar;
                disk.refresh();
                if (noRoom(notBegun + entryLeft, QStringLiteral("what is left to write")))
                    return Unpack::failed;
            }
            switch (take(buffer.constData(), r)) {
            case Took::more:
                break;
            case Took::enough:
                return std::nullopt;
            case Took::refused:
                return refuse({});
            case Took::failed:
                return Unpack::failed;
            }
        }
    };
    for (const Entry& e : plan) {
        if (!storeChecked && storeRank(e.path, top) == 2 && !storeIsOurs())
            return refuse({});
        const QString target = base.filePath(e.path);
        const QString folder = e.folder ? target : QFileInfo(target).absolutePath();
        // Where a folder cannot be made, the disk's reason is asked for and told.
        const QString made = base.mkpath(e.folder ? e.path : QFileInfo(e.path).path()) ? QString()
                                                                                       : SaveFile::makeFolder(folder);
        if (!made.isEmpty() || !(QFileInfo(folder).canonicalFilePath() + u'/').startsWith(canonicalBase + u'/')) {
            if (why)
                *why = made.isEmpty()
                           ? QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder))
                           : QStringLiteral("the folder %1 could not be made: %2")
                                 .arg(QDir::toNativeSeparators(folder), made);
            return Unpack::failed;
        }
        if (e.folder)
            continue;
        notBegun -= qint64(e.size);
        entryLeft = qint64(e.size);
        QFile out(target);
        // NewOnly: an archive naming one file twice is damaged, and nothing is written over.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (out.exists())
                return refuse(QStringLiteral("The backup holds %1 twice.").arg(quoted(e.path)));
            if (why)
                *why = out.errorString();
            return Unpack::failed;
        }
        const auto write = [&](const char* bytes, qint64 count) {
            if (count <= 0)
                return Took::more;
            if (out.write(bytes, count) == count) {
                entryLeft = std::max<qint64>(0, entryLeft - count);
                return Took::more;
            }
            if (why)
                *why = out.errorString();
            return Took::failed;
        };
        std::optional<Unpack> stopped;
        QByteArray checked;
        if (storeRank(e.path, top) == 1) {
            // The log: first how much of it the database uses is found (up to its last commit
            // frame, read no further than its last sealed frame), then only that much is written:
            // frames that were never committed, however many, never reach the disk.
            StoreStream scan(StoreStream::Kind::log);
            stopped = readEntry(e, true, [&](const char* bytes, qint64 count) {
                checked.clear();
                if (!scan.take(bytes, count, checked))
                    return Took::refused;  // not a log
                return scan.over() ? Took::enough : Took::more;
            });
            if (!stopped && !scan.finish())
                return refuse({});
            qint64 left = scan.usable();
            entryLeft = std::max<qint64>(0, left);
            if (!stopped && left > 0)
                stopped = readEntry(e, false, [&](const char* bytes, qint64 count) {
                    const qint64 part = std::min(count, left);
                    left -= part;
                    const Took took = write(bytes, part);
                    return took == Took::more && left == 0 ? Took::enough : took;
                });
        } else {
            // The data file is checked as it streams; other files are written as they are.
            std::optional<StoreStream> check;
            if (storeRank(e.path, top) == 0)
                check.emplace(StoreStream::Kind::database);
            stopped = readEntry(e, true, [&](const char* bytes, qint64 count) {
                if (check) {
                    checked.clear();
                    if (!check->take(bytes, count, checked))
                        return Took::refused;  // not a store's, or larger than its header says
                    bytes = checked.constData();
                    count = checked.size();
                }
                return write(bytes, count);
            });
            if (!stopped && check && !check->finish())
                return refuse({});
        }
        if (stopped)
            return *stopped;
        if (!out.flush()) {
            if (why)
                *why = out.errorString();
            return Unpack::failed;
        }
    }
    if (!storeChecked && !storeIsOurs())
        return refuse({});
    // Everything unpacked is on the disk, not only in the system's cache, before the caller moves
    // it into place: a power cut after the move must not find empty files there.
    const int fd = ::open(QFile::encodeName(into).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced) {
        if (why)
            *why = QStringLiteral("the unpacked files could not be written to the disk");
        return Unpack::failed;
    }
    return Unpack::ok;
}

}  // namespace Backup
