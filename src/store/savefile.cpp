#include "savefile.h"

#include "db.h"
#include "savenotes.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>

using namespace SaveNotes;

namespace {

// A fresh temporary name beside the target, noted when the target is outside the data folder;
// "" (and why in `failure`) when no name could be had or its note could not be written.
QString newTemporary(const QString& target, QString* failure = nullptr)
{
    const QFileInfo fi(target);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + kMark + token();
        if (QFileInfo::exists(temp))
            continue;
        if (!inDataFolder(target)) {
            // Without its note no launch would find the temporary file again: no note, no save. A
            // folder the disk did not confirm still takes the note (the save then says the same of
            // its own folder).
            if (const QString why = SaveFile::makeFolder(notesFolder()); !why.isEmpty() && !QFileInfo(notesFolder()).isDir()) {
                if (failure)
                    *failure = why;
                return {};
            }
            QFile note(noteOf(temp));
            // Taken by another save under way (or the folder just emptied by one): another name.
            if (!note.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (note.exists())
                    continue;
                if (failure)
                    *failure = note.errorString();
                return {};
            }
            const QByteArray path = QFile::encodeName(temp);
            errno = 0;
            if (note.write(path) != path.size() || !note.flush()) {
                const int error = errno;
                if (failure)
                    *failure = error != 0 ? systemReason(error) : note.errorString();
                note.close();
                note.remove();
                QDir().rmdir(notesFolder());  // only when no other save is under way
                return {};
            }
        }
        return temp;
    }
    if (failure)
        *failure = QStringLiteral("No temporary file could be made beside it.");
    return {};
}

}  // namespace

SaveFile::SaveFile(const QString& target) : target_(target) {}

SaveFile::~SaveFile()
{
    if (open_)
        abandon();
}

bool SaveFile::open(OpenMode mode)
{
    if (open_ || !(mode & WriteOnly) || (mode & (Append | ReadOnly))) {
        setErrorString(QStringLiteral("A save is opened once, for writing."));
        return false;
    }
    const QFileInfo existing(target_);
    if (existing.isDir()) {
        setErrorString(QStringLiteral("A folder of that name is in the way."));
        return false;
    }
    QString noTemporary;
    temp_ = newTemporary(target_, &noTemporary);
    if (temp_.isEmpty()) {
        setErrorString(noTemporary);
        return false;
    }
    setFileName(temp_);
    if (!QFile::open(mode | NewOnly | Truncate)) {
        SaveFile::done(temp_);
        return false;
    }
    // A file that was there keeps its permissions; a new one gets the usual ones.
    if (existing.exists())
        setPermissions(existing.permissions());
    open_ = true;
    return true;
}

qint64 SaveFile::writeData(const char* data, qint64 size)
{
    // QFile answers a write the disk took only in part with the smaller count and no error, and
    // clears an error at the next write that fits its buffer; the PDF engine and QDataStream stop
    // writing at such a count without a word. So the first failure stays, with the system's reason,
    // and nothing is written after it.
    if (!failed_.isEmpty()) {
        setErrorString(failed_);
        return -1;
    }
    qint64 done = 0;
    while (done < size) {
        errno = 0;
        const qint64 n = QFile::writeData(data + done, size - done);
        if (n <= 0) {
            keepFailure(errno);
            return -1;
        }
        done += n;  // the rest is asked for again: the disk says then why it takes no more
    }
    return done;
}

// The system's reason when it gave one (errno, taken before anything else can change it), else
// QFile's.
void SaveFile::keepFailure(int error)
{
    failed_ = error != 0 ? systemReason(error) : errorString();
    setErrorString(failed_);
}

// Writes out QFile's buffer; a failure stays, as a failed write's does.
bool SaveFile::flushWhole()
{
    if (!failed_.isEmpty())
        return false;
    errno = 0;
    if (flush())
        return true;
    keepFailure(errno);
    return false;
}

bool SaveFile::seek(qint64 pos)
{
    return flushWhole() && QFile::seek(pos);
}

// Writes out, syncs and closes the temporary file: it is then complete on the disk, and only
// waits for its rename. False (and abandoned) when it could not be.
bool SaveFile::ready()
{
    if (!open_)
        return false;
    QString why = failed_;
    if (why.isEmpty() && error() != NoError)
        why = errorString();
    if (why.isEmpty()) {
        if (!flushWhole())
            why = failed_;
        else if (::fsync(handle()) != 0)
            why = systemReason(errno);
    }
    if (why.isEmpty()) {
        QFile::close();  // a network file system may report a lost write only here
        if (error() != NoError)
            why = errorString();
    }
    if (!why.isEmpty()) {
        abandon();
        setErrorString(why);
        return false;
    }
    return true;
}

// Once the file is in place: until its folder is on the disk, a power cut can undo the rename
// (the old file, or none, would come back). The file is in place either way, so a failure here is
// a note, not a failed save.
void SaveFile::confirmFolder()
{
    if (const QString unsynced = syncFolder(QFileInfo(target_).absolutePath()); !unsynced.isEmpty())
        unconfirmed_ = QStringLiteral("\u201C%1\u201D is in place, but the disk did not confirm its folder (%2): a "
                                      "power cut could still undo the save.")
                           .arg(QFileInfo(target_).fileName(), unsynced);
}

bool SaveFile::commit()
{
    if (!ready())
        return false;
    open_ = false;
    if (std::rename(native(temp_).constData(), native(target_).constData()) != 0) {
        const QString why = systemReason(errno);
        QFile::remove(temp_);
        done(temp_);
        setErrorString(why);
        return false;
    }
    done(temp_);
    confirmFolder();
    return true;
}

QString SaveFile::commitTogether(const std::vector<SaveFile*>& files, QString* failed, QString* notPutBack)
{
    if (files.empty())
        return {};
    const auto fail = [failed](const QString& target, const QString& why) {
        if (failed)
            *failed = target;
        return why;
    };
    const auto abandonAll = [&files] {
        for (SaveFile* f : files)
            f->cancelWriting();
    };
    for (SaveFile* f : files)
        if (!f->ready()) {
            const QString why = f->errorString();
            abandonAll();
            return fail(f->target_, why);
        }
    // The note names the set as a launch will accept it (each target by its whole path, as its
    // temporary file was placed beside it), or there is no set.
    SetNote note;
    for (SaveFile* f : files) {
        f->target_ = QFileInfo(f->target_).absoluteFilePath();
        note.members.push_back({f->target_, f->temp_, {}, {}, {}, {}, {}, {}});
    }
    if (const QString why = misplaced(note.members); !why.isEmpty()) {
        qWarning().noquote() << "Files to be saved together are not one set:" << why;
        abandonAll();
        return fail(files.front()->target_, QStringLiteral("the files of one set are saved into one folder, each once"));
    }
    // A set noted earlier into this folder (one that waited for its folder, say) is settled first:
    // a launch after this one could otherwise take a file of this set for one of that set's.
    if (const QString why = settleSetsBefore(QFileInfo(files.front()->target_).path()); !why.isEmpty()) {
        abandonAll();
        return fail(files.front()->target_, why);
    }
    // What each target held stays under a second name (a link, else a copy) until every new file is
    // in place, so that any failure on the way can put the old set back whole. The second name is
    // a temporary file's, noted as one: a save killed here leaves nothing a launch would not remove.
    const auto dropKept = [&note] {
        for (SetMember& m : note.members)
            if (!m.kept.isEmpty()) {
                QFile::remove(m.kept);
                done(m.kept);
                m.kept.clear();
            }
    };
    for (SetMember& m : note.members) {
        const std::optional<QByteArray> before = identity(m.target);
        const int unseen = errno;
        const std::optional<QByteArray> fresh = identity(m.temp);
        QString why = !before  ? systemReason(unseen)
                      : !fresh ? systemReason(errno)
                      : fresh->isEmpty() ? systemReason(ENOENT)
                                         : QString();
        if (why.isEmpty() && !before->isEmpty()) {
            m.kept = newTemporary(m.target, &why);
            if (!m.kept.isEmpty() && ::link(native(m.target).constData(), native(m.kept).constData()) != 0) {
                const int error = errno;
                // A file system without links (a memory stick's, say) keeps a copy instead.
                const bool noLinks = error == EPERM || error == EOPNOTSUPP || error == EMLINK;
                QFile old(m.target);
                if (!noLinks || !old.copy(m.kept)) {
                    why = noLinks ? old.errorString() : systemReason(error);
                    QFile::remove(m.kept);  // a copy cut short
                    done(m.kept);
                    m.kept.clear();
                }
            }
            if (!m.kept.isEmpty()) {
                const std::optional<QByteArray> kept = identity(m.kept);
                if (kept && !kept->isEmpty())
                    m.keptId = *kept;
                else
                    why = kept ? systemReason(ENOENT) : systemReason(errno);
            }
        }
        if (!why.isEmpty()) {
            dropKept();
            abandonAll();
            return fail(m.target, why);
        }
        m.before = *before;
        m.fresh = *fresh;
        // What they hold, too, so that a launch knows them again after a copy of their folder. An
        // export's files are small; a file that cannot be read again is known by its place alone.
        m.freshDigest = digest(m.temp).value_or(QByteArray());
        if (!m.kept.isEmpty())
            m.keptDigest = digest(m.kept).value_or(QByteArray());
    }
    // From the first rename on, the set is noted as a whole, so that a launch after a kill finishes
    // it: every new file is complete on the disk by now, and by name too once its folder is synced
    // (a folder the disk does not confirm is said after the renames, as for a single save). Its
    // order comes after every note there, so that a launch settles it before any set noted earlier
    // (one whose note could not be read a moment ago, say), which then finds this set's files and
    // leaves them; where the notes cannot be read, that cannot be known, and the set is refused.
    QString unordered;
    bool noneLeft = false;
    const std::optional<qint64> order = nextOrder(&unordered, &noneLeft);
    if (!order) {
        dropKept();
        abandonAll();
        return fail(files.front()->target_,
                    noneLeft ? unordered
                             : QStringLiteral("the notes of interrupted saves cannot be read (%1)").arg(unordered));
    }
    note.order = *order;
    note.path = newSetNotePath(note.order);
    syncFolder(QFileInfo(files.front()->target_).path());
    if (const QString why = writeSetNote(note); !why.isEmpty()) {
        dropKept();
        abandonAll();
        return fail(files.front()->target_, why);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        SaveFile* f = files[i];
        if (std::rename(native(f->temp_).constData(), native(f->target_).constData()) == 0) {
            f->open_ = false;
            done(f->temp_);
            continue;
        }
        const QString why = systemReason(errno);
        // The set goes back from here: a kill while it does leaves it to the launch to put back. A
        // note that cannot say so stops it before anything goes back: the note still says "finish",
        // which the files as they are now can still become, where a set half put back could not.
        note.undo = true;
        if (const QString unnoted = writeSetNote(note); !unnoted.isEmpty()) {
            for (size_t j = i; j < files.size(); ++j)
                files[j]->open_ = false;  // the new files wait beside their places for the launch
            if (notPutBack)
                *notPutBack = QStringLiteral("The earlier files were not put back either: the disk did not take the "
                                             "note of it (%1), without which an end of the application while they "
                                             "went back could leave them half put back. The folder holds some new "
                                             "files and some earlier ones until the application is started again, "
                                             "which then puts the rest of the new files in place.")
                                  .arg(unnoted);
            return fail(f->target_, why);
        }
        // The files put in place so far give way to what was there before them. One that cannot
        // keeps its place, and the copy of what it replaced stays beside it, no longer a temporary
        // file that a launch removes: it may be all there is of that file.
        QStringList stranded;
        for (size_t j = 0; j < i; ++j) {
            SetMember& m = note.members[j];
            const QByteArray target = native(m.target);
            const QString name = QFileInfo(m.target).fileName();
            if (m.kept.isEmpty()) {
                if (::unlink(target.constData()) != 0 && errno != ENOENT)
                    stranded << QStringLiteral("\u201C%1\u201D, where there was no file before, could not be "
                                               "removed (%2) and is the new one.")
                                    .arg(name, systemReason(errno));
                continue;
            }
            if (std::rename(native(m.kept).constData(), target.constData()) != 0)
                stranded << QStringLiteral("\u201C%1\u201D is the new one: the earlier one could not be put back "
                                           "(%2) and is kept as \u201C%3\u201D in the same folder.")
                                .arg(name, systemReason(errno), QFileInfo(m.kept).fileName());
            done(m.kept);
            m.kept.clear();
        }
        dropKept();
        for (size_t j = i; j < files.size(); ++j) {
            files[j]->abandon();
        }
        syncFolder(QFileInfo(f->target_).absolutePath());
        removeSetNote(note.path);
        if (notPutBack)
            *notPutBack = stranded.join(u' ');
        return fail(f->target_, why);
    }
    for (SaveFile* f : files)
        f->confirmFolder();
    dropKept();
    removeSetNote(note.path);
    return {};
}

void SaveFile::cancelWriting()
{
    if (open_)
        abandon();
}

void SaveFile::abandon()
{
    QFile::close();
    open_ = false;
    QFile::remove(temp_);
    done(temp_);
}

QString SaveFile::syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    // EINVAL: this file system cannot sync a folder (some network and FUSE mounts); what it
    // writes, it writes as it can, and no save could do more.
    return synced || error == EINVAL ? QString() : systemReason(error);
}

QString SaveFile::makeFolder(const QString& folder)
{
    const QFileInfo made(folder);
    if (made.isDir())
        return {};  // the usual case: one look at the disk
    QString at = QDir::cleanPath(made.absoluteFilePath());
    QStringList missing;  // outermost first
    for (QFileInfo fi(at); !fi.exists(); fi.setFile(at)) {
        missing.prepend(at);
        const QString up = fi.absolutePath();
        if (up == at)
            break;
        at = up;
    }
    // Every folder that can be made is made, and the first failure is told: a parent the disk did
    // not confirm leaves its new folder there, and the folders below it are made all the same.
    QString first;
    for (const QString& f : std::as_const(missing)) {
        if (::mkdir(native(f).constData(), 0777) != 0 && errno != EEXIST)
            return first.isEmpty() ? systemReason(errno) : first;
        // The new folder's name is in its parent only once the parent is on the disk.
        if (const QString why = syncFolder(QFileInfo(f).absolutePath()); !why.isEmpty() && first.isEmpty())
            first = why;
    }
    if (!first.isEmpty())
        return first;
    return QFileInfo(folder).isDir() ? QString() : systemReason(ENOTDIR);
}

QString SaveFile::copy(const QString& from, const QString& to, QString* unconfirmed)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    return copy(in, to, unconfirmed);
}

std::unique_ptr<QFile> SaveFile::openPlain(const QString& path, QString* why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool missing = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
        if (fd >= 0)
            ::close(fd);
        if (why)
            *why = missing ? QStringLiteral("not there") : QStringLiteral("not a file");
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = file->errorString();
        return nullptr;
    }
    return file;
}

QString SaveFile::copy(QIODevice& in, const QString& to, QString* unconfirmed, qint64 mostBytes)
{
    SaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return in.errorString();  // the save is abandoned with `out`
        if (n == 0)
            break;
        copied += n;
        if (mostBytes >= 0 && copied > mostBytes)
            return QStringLiteral("larger than %1 MB").arg(mostBytes >> 20);
        if (out.write(buffer.constData(), n) != n)
            return out.errorString();
    }
    if (!out.commit())
        return out.errorString();
    if (unconfirmed)
        *unconfirmed = out.unconfirmed();
    return {};
}

void SaveFile::done(const QString& temporary) { forget(temporary); }
