#include "savefile.h"

#include "db.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

const QLatin1String kMark(".qr-save-");

const QRegularExpression& tempName()
{
    static const QRegularExpression re(QStringLiteral("^\\..+\\.qr-save-[A-Za-z0-9]{6}$"));
    return re;
}

// The notes of saves under way outside the data folder: one small file each, named after the
// temporary file's random part and holding its path. Kept beside the data folder, not in it, so
// that a backup does not copy them and a restore does not move them.
QString notesFolder() { return QFileInfo(DB::appFolderPath()).absolutePath() + QStringLiteral("/qr-unfinished-saves"); }

bool inDataFolder(const QString& path)
{
    const QString data = QFileInfo(DB::appFolderPath()).absoluteFilePath();
    const QString dir = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString canonicalData = QFileInfo(data).canonicalFilePath();
    return !canonicalData.isEmpty() && (dir == canonicalData || dir.startsWith(canonicalData + u'/'));
}

QString token()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString t;
    for (int i = 0; i < 6; ++i)
        t += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return t;
}

QString noteOf(const QString& temporary) { return notesFolder() + u'/' + temporary.right(6); }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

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

// A temporary file is done with: its note goes (outside the data folder).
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

// A set of files put in place together is noted as a whole before its first rename, in the notes'
// folder: "set-" and six letters and digits, written whole (a new file beside it, synced, renamed
// over it, the folder synced). It says which way a launch settles the set ("finish": the new files
// go in, each was complete and synced before the note; "undo", from the moment a failed set is put
// back) and, for each file: its target, its new file and the copy of what the target held ("" when
// it held nothing). The folders that hold them are synced before the note is written, so a new file
// that is not beside its place any more went into it.
const QRegularExpression& setNoteName()
{
    static const QRegularExpression re(QStringLiteral("^set-[A-Za-z0-9]{6}$"));
    return re;
}

struct SetMember {
    QString target, temp, kept;
};

struct SetNote {
    QString path;
    bool undo = false;
    std::vector<SetMember> members;
};

QString newSetNotePath()
{
    for (;;) {
        const QString path = notesFolder() + QStringLiteral("/set-") + token();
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
    QByteArray bytes = note.undo ? "undo\n" : "finish\n";
    for (const SetMember& m : note.members)
        for (const QString& field : {m.target, m.temp, m.kept})
            bytes += native(field) + '\0';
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

// Only what a set's note can hold: absolute targets, and beside each, temporary files of its own.
std::optional<SetNote> readSetNote(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.read(1 << 20);
    const qsizetype eol = bytes.indexOf('\n');
    SetNote note;
    note.path = path;
    note.undo = bytes.left(eol) == "undo";
    if (eol < 0 || (!note.undo && bytes.left(eol) != "finish") || !bytes.endsWith('\0'))
        return std::nullopt;
    const QList<QByteArray> fields = bytes.mid(eol + 1).chopped(1).split('\0');
    if (fields.size() % 3 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < fields.size(); i += 3) {
        SetMember m{QFile::decodeName(fields[i]), QFile::decodeName(fields[i + 1]), QFile::decodeName(fields[i + 2])};
        const QFileInfo target(m.target);
        const auto beside = [&target](const QString& temporary) {
            const QFileInfo fi(temporary);
            return fi.absolutePath() == target.absolutePath() && tempName().match(fi.fileName()).hasMatch() &&
                   fi.fileName().startsWith(u'.' + target.fileName() + kMark);
        };
        if (!target.isAbsolute() || !beside(m.temp) || (!m.kept.isEmpty() && !beside(m.kept)))
            return std::nullopt;
        note.members.push_back(m);
    }
    if (note.members.empty())
        return std::nullopt;
    return note;
}

// Settles one interrupted set, from its note: the new files still beside their places go in, then
// the copies of the earlier files go ("finish"); or the new files beside their places go, the
// copies go back over the new files that went in, and a new file where nothing was goes ("undo").
// Each step looks at the disk first, so a kill while this runs leaves the rest to the next launch.
// The note goes last; it stays when a step failed, or when the set's folder is not there (a disk
// not plugged in), for a later launch.
std::optional<SaveFile::Settled> settleSet(const SetNote& note)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(note.members.front().target).absolutePath());
    QStringList folders;
    for (const SetMember& m : note.members)
        if (const QString f = QFileInfo(m.target).absolutePath(); !folders.contains(f))
            folders << f;
    // The set's note stands for its files from now on: no other note may have them removed.
    for (const SetMember& m : note.members) {
        forget(m.temp);
        forget(m.kept);
    }
    for (const QString& f : folders)
        if (!QFileInfo(f).isDir()) {
            qWarning().noquote() << "Files whose saving was interrupted wait for their folder:" << QDir::toNativeSeparators(f);
            return std::nullopt;
        }
    QString failure;
    const auto step = [&failure](bool ok) {
        if (!ok && errno != ENOENT && failure.isEmpty())
            failure = systemReason(errno);
    };
    for (const SetMember& m : note.members) {
        const QByteArray target = native(m.target);
        if (!note.undo) {
            if (present(m.temp))
                step(std::rename(native(m.temp).constData(), target.constData()) == 0);
        } else if (present(m.temp)) {
            step(::unlink(native(m.temp).constData()) == 0);  // it never went in
        } else if (m.kept.isEmpty()) {
            step(::unlink(target.constData()) == 0);
        } else if (present(m.kept)) {
            step(std::rename(native(m.kept).constData(), target.constData()) == 0);
        }
    }
    for (const QString& f : folders)
        SaveFile::syncFolder(f);
    if (!failure.isEmpty()) {
        qWarning().noquote() << "Files whose saving was interrupted could not be settled:" << shown << failure;
        return SaveFile::Settled{
            true, QStringLiteral("An interrupted export could not be finished"),
            QStringLiteral("The application ended while it was putting the files of an export in place in the folder "
                           "\u201C%1\u201D, and they could not all be put in place now (%2): some of them may be "
                           "new and some earlier ones. This is tried again at the next launch.")
                .arg(shown, failure)};
    }
    for (const SetMember& m : note.members)
        if (!m.kept.isEmpty() && present(m.kept))
            ::unlink(native(m.kept).constData());
    removeSetNote(note.path);
    if (note.undo)
        return SaveFile::Settled{false, QStringLiteral("An interrupted export was undone"),
                                 QStringLiteral("The application ended while it was putting the files of an export "
                                                "in place in the folder \u201C%1\u201D. The earlier files are all "
                                                "back in place.")
                                     .arg(shown)};
    return SaveFile::Settled{false, QStringLiteral("An interrupted export was finished"),
                             QStringLiteral("The application ended while it was putting the files of an export in "
                                            "place in the folder \u201C%1\u201D. The export is finished now: all %2 "
                                            "of its files are the new ones.")
                                 .arg(shown)
                                 .arg(note.members.size())};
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
    // What each target held stays under a second name (a link, else a copy) until every new file is
    // in place, so that any failure on the way can put the old set back whole. The second name is
    // a temporary file's, noted as one: a save killed here leaves nothing a launch would not remove.
    std::vector<QString> kept(files.size());
    const auto dropKept = [&kept] {
        for (const QString& k : kept)
            if (!k.isEmpty()) {
                QFile::remove(k);
                done(k);
            }
    };
    for (size_t i = 0; i < files.size(); ++i) {
        const QString target = files[i]->target_;
        if (!QFileInfo::exists(target))
            continue;
        QString why;
        kept[i] = newTemporary(target, &why);
        if (!kept[i].isEmpty() && ::link(native(target).constData(), native(kept[i]).constData()) != 0) {
            const int error = errno;
            // A file system without links (a memory stick's, say) keeps a copy instead.
            const bool noLinks = error == EPERM || error == EOPNOTSUPP || error == EMLINK;
            QFile old(target);
            if (noLinks && old.copy(kept[i]))
                continue;
            why = noLinks ? old.errorString() : systemReason(error);
            QFile::remove(kept[i]);  // a copy cut short
            done(kept[i]);
            kept[i].clear();
        }
        if (kept[i].isEmpty()) {
            dropKept();
            abandonAll();
            return fail(target, why);
        }
    }
    // From the first rename on, the set is noted as a whole, so that a launch after a kill finishes
    // it: every new file is complete on the disk by now, and by name too once its folder is synced
    // (a folder the disk does not confirm is said after the renames, as for a single save).
    SetNote note;
    note.path = newSetNotePath();
    for (size_t i = 0; i < files.size(); ++i) {
        note.members.push_back({files[i]->target_, files[i]->temp_, kept[i]});
        if (i == 0 || QFileInfo(files[i]->target_).absolutePath() != QFileInfo(files[i - 1]->target_).absolutePath())
            syncFolder(QFileInfo(files[i]->target_).absolutePath());
    }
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
        // The set goes back from here: a kill while it does leaves it to the launch to put back.
        note.undo = true;
        writeSetNote(note);
        // The files put in place so far give way to what was there before them. One that cannot
        // keeps its place, and the copy of what it replaced stays beside it, no longer a temporary
        // file that a launch removes: it may be all there is of that file.
        QStringList stranded;
        for (size_t j = 0; j < i; ++j) {
            const QByteArray target = native(files[j]->target_);
            const QString name = QFileInfo(files[j]->target_).fileName();
            if (kept[j].isEmpty()) {
                if (::unlink(target.constData()) != 0 && errno != ENOENT)
                    stranded << QStringLiteral("\u201C%1\u201D, where there was no file before, could not be "
                                               "removed (%2) and is the new one.")
                                    .arg(name, systemReason(errno));
                continue;
            }
            if (std::rename(native(kept[j]).constData(), target.constData()) != 0)
                stranded << QStringLiteral("\u201C%1\u201D is the new one: the earlier one could not be put back "
                                           "(%2) and is kept as \u201C%3\u201D in the same folder.")
                                .arg(name, systemReason(errno), QFileInfo(kept[j]).fileName());
            done(kept[j]);
            kept[j].clear();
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
    SaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return in.errorString();  // the save is abandoned with `out`
        if (n == 0)
            break;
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

QList<SaveFile::Settled> SaveFile::removeLeftovers(bool dataFolderToo)
{
    const QDir notes(notesFolder());
    // Sets of files first: their new files must not go as single saves' leftovers.
    QList<Settled> told;
    for (const QString& name : notes.entryList(QDir::Files | QDir::Hidden)) {
        if (!setNoteName().match(name).hasMatch())
            continue;
        if (const std::optional<SetNote> note = readSetNote(notes.filePath(name))) {
            if (const std::optional<Settled> settled = settleSet(*note))
                told << *settled;
        } else {
            qWarning().noquote() << "A note of files saved together could not be read and is removed:"
                                 << QDir::toNativeSeparators(notes.filePath(name));
            QFile::remove(notes.filePath(name));
        }
    }
    // Saves elsewhere, as their notes name them.
    for (const QString& name : notes.entryList(QDir::Files | QDir::Hidden)) {
        if (setNoteName().match(name).hasMatch())
            continue;  // a set that waits for its folder
        QFile note(notes.filePath(name));
        const QString temp = note.open(QIODevice::ReadOnly) ? QFile::decodeName(note.read(4096)) : QString();
        const QFileInfo fi(temp);
        if (fi.isAbsolute() && tempName().match(fi.fileName()).hasMatch() && fi.fileName().endsWith(name)) {
            QFile::remove(temp);
            // What a zip writer that made its own temporary file beside ours (as earlier versions
            // did) left there.
            const QStringList zips = fi.dir().entryList({fi.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
            for (const QString& z : zips)
                QFile::remove(fi.dir().filePath(z));
        }
        note.remove();
    }
    QDir().rmdir(notesFolder());
    // Saves in the data folder, by their name.
    if (dataFolderToo)
        for (const QString& path : leftoversInDataFolder())
            QFile::remove(path);
    return told;
}

QStringList SaveFile::leftoversInDataFolder()
{
    QStringList found;
    QDirIterator it(DB::appFolderPath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (tempName().match(it.fileName()).hasMatch())
            found << it.filePath();
    }
    return found;
}
