#include "savenotes.h"

#include "db.h"
#include "savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SaveNotes {

const QLatin1String kMark(".qr-save-");

const QRegularExpression& tempName()
{
    static const QRegularExpression re(QStringLiteral("^\\..+\\.qr-save-[A-Za-z0-9]{6}$"));
    return re;
}

QString notesFolder() { return QFileInfo(DB::appFolderPath()).absolutePath() + QStringLiteral("/qr-unfinished-saves"); }

bool inDataFolder(const QString& path)
{
    const QString data = QFileInfo(DB::appFolderPath()).absoluteFilePath();
    const QString dir = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString canonicalData = QFileInfo(data).canonicalFilePath();
    return !canonicalData.isEmpty() && (dir == canonicalData || dir.startsWith(canonicalData + u'/'));
}

QString noteOf(const QString& temporary) { return notesFolder() + u'/' + temporary.right(6); }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

void forget(const QString& temporary)
{
    if (temporary.isEmpty() || inDataFolder(temporary))
        return;
    QFile::remove(noteOf(temporary));
    QDir().rmdir(notesFolder());  // only when no other save is under way
}

bool present(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

std::optional<QStringList> noteNames(QString* why)
{
    DIR* dir = ::opendir(native(notesFolder()).constData());
    if (!dir) {
        if (errno == ENOENT)
            return QStringList();
        if (why)
            *why = systemReason(errno);
        return std::nullopt;
    }
    QStringList names;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << QFile::decodeName(name);
    }
    ::closedir(dir);
    if (error != 0) {
        if (why)
            *why = systemReason(error);
        return std::nullopt;
    }
    names.sort();
    return names;
}

bool removeEntry(const QString& path)
{
    const QByteArray p = native(path);
    if (::unlink(p.constData()) == 0 || errno == ENOENT)
        return true;
    // A folder goes only when it is empty: what is in it was never a save's.
    return (errno == EISDIR || errno == EPERM) && ::rmdir(p.constData()) == 0;
}

bool oneFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    return ::lstat(native(a).constData(), &sa) == 0 && ::lstat(native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<QByteArray> identity(const QString& path)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':' +
           QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

qint64 sizeOf(const QByteArray& identity)
{
    const QList<QByteArray> parts = identity.split(':');
    bool ok = false;
    const qint64 size = parts.size() == 4 ? parts[2].toLongLong(&ok) : -1;
    return ok ? size : -1;
}

bool sameSizeAndTime(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> pa = a.split(':'), pb = b.split(':');
    return pa.size() == 4 && pb.size() == 4 && pa[2] == pb[2] && pa[3] == pb[3];
}

std::optional<QByteArray> digest(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    struct stat st;
    bool whole = ::fstat(fd, &st) == 0;
    if (whole && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        whole = false;
    }
    while (whole) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return whole ? std::optional<QByteArray>(hash.result().toHex()) : std::nullopt;
}

Read readNote(const QString& path, qint64 limit, QByteArray* bytes, QString* why)
{
    const auto say = [why](int error) {
        if (why)
            *why = systemReason(error);
    };
    bytes->clear();
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        say(error);
        // ELOOP: a link; ENXIO: a socket; ENOENT: gone meanwhile.
        return error == ELOOP || error == ENXIO || error == ENOENT || error == ENOTDIR ? Read::notANote
                                                                                      : Read::unreadable;
    }
    struct stat st;
    Read result = Read::read;
    if (::fstat(fd, &st) != 0) {
        say(errno);
        result = Read::unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        if (why)
            *why = QStringLiteral("not a plain file");
        result = Read::notANote;
    }
    while (result == Read::read && bytes->size() < limit) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(qint64(sizeof buffer), limit - bytes->size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            say(errno);
            result = Read::unreadable;
        }
        if (n <= 0)
            break;
        bytes->append(buffer, n);
    }
    ::close(fd);
    if (result != Read::read)
        bytes->clear();
    return result;
}

// A set of files put in place together is noted as a whole before its first rename, in the notes'
// folder: "set-" and six letters and digits, written whole (a new file beside it, synced, renamed
// over it, the folder synced). After its first line, "qr-set 3", it says which way a launch
// settles the set ("finish": the new files go in, each was complete and synced before the note;
// "undo", from the moment a failed set is put back), its place among the notes (a later set's note
// has a greater number) and, for each file: its target, its new file, the copy of what the target
// held ("" when it held nothing), how to know each again where it is (identity(): the new file, the
// copy, and what the target was when the set began, "" for nothing), and what the new file and the
// copy hold (digest(); the target held what its copy holds), so that a file moved with its folder
// (a folder copied away and back, a disk mounted again) is known again by its size and bytes. A
// launch touches a target only while it is still the set's own: what the set found there, or the
// new file the set put in. The folders that hold them are synced before the note is written, so a
// new file that is not beside its place any more went into it.
// Notes of the version before ("qr-set 2") know the files by where they are only, and are settled
// so. Notes of earlier versions name the files only ("finish" or "undo" first): nothing tells their
// files from files put there since, so they are refused whole.
const QByteArray kSetHeader = QByteArrayLiteral("qr-set 3\n");
const QByteArray kSetHeaderBefore = QByteArrayLiteral("qr-set 2\n");

// A set's note is named "set-", its order in nineteen digits, "-" and six letters and digits: a
// note that cannot be read now still tells its order, so that no later set can take it. Earlier
// versions named it "set-" and six letters and digits, and counted their orders from 1: a set noted
// now comes after every one of those.
const QRegularExpression& setNoteName()
{
    static const QRegularExpression re(QStringLiteral("^set-(?:[0-9]{19}-)?[A-Za-z0-9]{6}$"));
    return re;
}

bool namesASet(const QString& name)
{
    return name.startsWith(QLatin1String("set-")) && !name.endsWith(QLatin1String(".new"));
}

namespace {
constexpr qint64 kFirstNamedOrder = 1'000'000'000'000;
// Orders from here on are no set's: a set's order is one past the greatest there, and counted from
// kFirstNamedOrder one a set it would take longer than any disk lasts to come near it. A note that
// holds one (the greatest nineteen digits can say, say) was not written by a save; one that the next
// set could not follow would make that set's order overflow to a name no launch reads.
constexpr qint64 kFirstForeignOrder = 1'000'000'000'000'000'000;
}

qint64 orderInName(const QString& name)
{
    if (!setNoteName().match(name).hasMatch() || name.size() != 4 + 19 + 1 + 6)
        return -1;
    bool ok = false;
    const qint64 order = name.mid(4, 19).toLongLong(&ok);
    return ok && order < kFirstForeignOrder ? order : -1;
}

QString newSetNotePath(qint64 order)
{
    for (;;) {
        const QString path = notesFolder() + QStringLiteral("/set-%1-").arg(order, 19, 10, QLatin1Char('0')) + token();
        if (!present(path) && !present(path + QStringLiteral(".new")))
            return path;
    }
}

// "" when the note is on the disk, else why not. A notes folder the disk did not confirm takes the
// note all the same, as a single save's note does.
QString writeSetNote(const SetNote& note)
{
    if (const QString why = SaveFile::makeFolder(notesFolder()); !why.isEmpty() && !QFileInfo(notesFolder()).isDir())
        return why;
    QByteArray bytes = kSetHeader + (note.undo ? "undo\n" : "finish\n") + QByteArray::number(note.order) + '\n';
    for (const SetMember& m : note.members) {
        for (const QString& field : {m.target, m.temp, m.kept})
            bytes += native(field) + '\0';
        for (const QByteArray& field : {m.fresh, m.keptId, m.before, m.freshDigest, m.keptDigest})
            bytes += field + '\0';
    }
    // A note cut short by a kill keeps this other name, which the launch removes as no note of a set.
    const QString part = note.path + QStringLiteral(".new");
    QFile f(part);
    errno = 0;
    QString why;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        why = f.errorString();
    else if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0)
        why = errno != 0 ? systemReason(errno) : f.errorString();
    f.close();
    if (why.isEmpty() && std::rename(native(part).constData(), native(note.path).constData()) != 0)
        why = systemReason(errno);
    if (!why.isEmpty()) {
        QFile::remove(part);
        return why;
    }
    SaveFile::syncFolder(notesFolder());
    return {};
}

void removeSetNote(const QString& path)
{
    QFile::remove(path);
    QDir().rmdir(notesFolder());  // only when no other save is under way
}

// Every target a whole
// path, spelled as it is meant (no "..", no doubled "/"), all in one folder, each file named once;
// every new file and copy a temporary file's name beside its target. A note that names anything
// else was not written by a save, and touches nothing.
QString misplaced(const std::vector<SetMember>& members)
{
    if (members.empty())
        return QStringLiteral("it names no file");
    const QString folder = QFileInfo(members.front().target).path();
    QStringList named;
    for (const SetMember& m : members) {
        const QFileInfo target(m.target);
        if (!target.isAbsolute() || QDir::cleanPath(m.target) != m.target || target.fileName().isEmpty())
            return QStringLiteral("not a plain whole path: ") + m.target;
        if (target.path() != folder)
            return QStringLiteral("not in the folder of the others: ") + m.target;
        const auto beside = [&](const QString& temporary) {
            const QFileInfo fi(temporary);
            return fi.path() == folder && QDir::cleanPath(temporary) == temporary &&
                   tempName().match(fi.fileName()).hasMatch() &&
                   fi.fileName().size() == target.fileName().size() + kMark.size() + 7 &&
                   fi.fileName().startsWith(u'.' + target.fileName() + kMark);
        };
        if (!beside(m.temp) || (!m.kept.isEmpty() && !beside(m.kept)))
            return QStringLiteral("a file that is not its own beside ") + m.target;
        for (const QString& name : {m.target, m.temp, m.kept}) {
            if (named.contains(name))
                return QStringLiteral("named twice: ") + name;
            if (!name.isEmpty())
                named << name;
        }
    }
    return {};
}

std::optional<SetNote> readSetNote(const QString& path, QString* refused, bool* unreadable)
{
    const auto refuse = [refused](const QString& why) {
        if (refused)
            *refused = why;
        return std::nullopt;
    };
    QByteArray bytes;
    QString why;
    if (const Read read = readNote(path, 1 << 20, &bytes, &why); read != Read::read) {
        if (unreadable)
            *unreadable = read == Read::unreadable;
        return refuse(why);
    }
    SetNote note;
    note.path = path;
    const bool digests = bytes.startsWith(kSetHeader);
    note.earlier = !digests && !bytes.startsWith(kSetHeaderBefore);
    if (!note.earlier)
        bytes.remove(0, kSetHeader.size());
    const qsizetype eol = bytes.indexOf('\n');
    const qsizetype eoo = note.earlier ? eol : bytes.indexOf('\n', eol + 1);
    note.undo = bytes.left(eol) == "undo";
    bool ordered = true;
    if (!note.earlier)
        note.order = bytes.mid(eol + 1, eoo - eol - 1).toLongLong(&ordered);
    if (eol < 0 || eoo < 0 || !ordered || (!note.undo && bytes.left(eol) != "finish") || !bytes.endsWith('\0'))
        return refuse(QStringLiteral("not a note of a set"));
    const QString name = QFileInfo(path).fileName();
    if (note.order < 0 || note.order >= kFirstForeignOrder ||
        (name.size() == 4 + 19 + 1 + 6 && orderInName(name) < 0))
        return refuse(QStringLiteral("an order no set follows"));
    const QList<QByteArray> fields = bytes.mid(eoo + 1).chopped(1).split('\0');
    const int each = note.earlier ? 3 : digests ? 8 : 6;
    if (fields.size() % each != 0)
        return refuse(QStringLiteral("not a note of a set"));
    for (qsizetype i = 0; i < fields.size(); i += each) {
        SetMember m{QFile::decodeName(fields[i]), QFile::decodeName(fields[i + 1]), QFile::decodeName(fields[i + 2]),
                    {}, {}, {}, {}, {}};
        if (!note.earlier) {
            m.fresh = fields[i + 3];
            m.keptId = fields[i + 4];
            m.before = fields[i + 5];
            if (m.fresh.isEmpty() || m.keptId.isEmpty() != m.kept.isEmpty())
                return refuse(QStringLiteral("a file it cannot know again: ") + m.target);
        }
        if (digests) {
            m.freshDigest = fields[i + 6];
            m.keptDigest = fields[i + 7];
            if (m.kept.isEmpty() && !m.keptDigest.isEmpty())
                return refuse(QStringLiteral("a file it cannot know again: ") + m.target);
        }
        note.members.push_back(m);
    }
    if (const QString why = misplaced(note.members); !why.isEmpty())
        return refuse(why);
    // The name's order is the one a note that cannot be read told the sets noted after it.
    if (const qint64 named = orderInName(name); named >= 0)
        note.order = named;
    return note;
}

std::optional<qint64> nextOrder(QString* why, bool* noneLeft)
{
    if (noneLeft)
        *noneLeft = false;
    const std::optional<QStringList> names = noteNames(why);
    if (!names)
        return std::nullopt;
    qint64 last = kFirstNamedOrder - 1;
    QString holder;
    for (const QString& name : *names)
        if (const qint64 order = orderInName(name); order > last) {  // a foreign order counts for none
            last = order;
            holder = name;
        }
    if (last + 1 >= kFirstForeignOrder) {
        // Only a note that no save wrote comes this far; it waits for its folder, or is settled or
        // refused at the next launch. Until then no set can be noted after it.
        if (why)
            *why = QStringLiteral("the note of an interrupted export \u201C%1\u201D holds the last order a set can "
                                  "take, and no new export can be noted after it")
                       .arg(QDir::toNativeSeparators(notesFolder() + u'/' + holder));
        if (noneLeft)
            *noneLeft = true;
        return std::nullopt;
    }
    return last + 1;
}

QString token()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString t;
    for (int i = 0; i < 6; ++i)
        t += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return t;
}

}  // namespace SaveNotes
