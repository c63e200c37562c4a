#include "savefile.h"

#include "db.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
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

// What is at a path, to know it again: its device, inode, size and modification time, as text;
// "" when nothing is there. A rename or a link keeps all four; a newer file put in its place is
// another file. nullopt (and errno) when the disk would not say.
std::optional<QByteArray> identity(const QString& path)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':' +
           QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

// A set of files put in place together is noted as a whole before its first rename, in the notes'
// folder: "set-" and six letters and digits, written whole (a new file beside it, synced, renamed
// over it, the folder synced). After its first line, "qr-set 2", it says which way a launch
// settles the set ("finish": the new files go in, each was complete and synced before the note;
// "undo", from the moment a failed set is put back), its place among the notes (a later set's note
// has a greater number) and, for each file: its target, its new file, the copy of what the target
// held ("" when it held nothing), and how to know each again (identity(): the new file, the copy,
// and what the target was when the set began, "" for nothing). A launch touches a target only while
// it is still the set's own: what the set found there, or the new file the set put in. The folders
// that hold them are synced before the note is written, so a new file that is not beside its place
// any more went into it.
// Notes of earlier versions name the files only ("finish" or "undo" first): nothing tells their
// files from files put there since, so they are refused whole.
const QByteArray kSetHeader = QByteArrayLiteral("qr-set 2\n");

const QRegularExpression& setNoteName()
{
    static const QRegularExpression re(QStringLiteral("^set-[A-Za-z0-9]{6}$"));
    return re;
}

struct SetMember {
    QString target, temp, kept;
    QByteArray fresh, keptId, before;  // identity() of the new file, of the copy, of the target at first
};

struct SetNote {
    QString path;
    bool undo = false;
    bool earlier = false;  // an earlier version's note: names only
    qint64 order = 0;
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
    QByteArray bytes = kSetHeader + (note.undo ? "undo\n" : "finish\n") + QByteArray::number(note.order) + '\n';
    for (const SetMember& m : note.members) {
        for (const QString& field : {m.target, m.temp, m.kept})
            bytes += native(field) + '\0';
        for (const QByteArray& field : {m.fresh, m.keptId, m.before})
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

// Why these files are not what a set of saves names ("" when they are): every target a whole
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

// A set's note as it was written, or nullopt and why it is refused whole.
std::optional<SetNote> readSetNote(const QString& path, QString* refused = nullptr)
{
    const auto refuse = [refused](const QString& why) {
        if (refused)
            *refused = why;
        return std::nullopt;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(f.errorString());
    QByteArray bytes = f.read(1 << 20);
    SetNote note;
    note.path = path;
    note.earlier = !bytes.startsWith(kSetHeader);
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
    const QList<QByteArray> fields = bytes.mid(eoo + 1).chopped(1).split('\0');
    const int each = note.earlier ? 3 : 6;
    if (fields.size() % each != 0)
        return refuse(QStringLiteral("not a note of a set"));
    for (qsizetype i = 0; i < fields.size(); i += each) {
        SetMember m{QFile::decodeName(fields[i]), QFile::decodeName(fields[i + 1]), QFile::decodeName(fields[i + 2]),
                    {}, {}, {}};
        if (!note.earlier) {
            m.fresh = fields[i + 3];
            m.keptId = fields[i + 4];
            m.before = fields[i + 5];
            if (m.fresh.isEmpty() || m.keptId.isEmpty() != m.kept.isEmpty())
                return refuse(QStringLiteral("a file it cannot know again: ") + m.target);
        }
        note.members.push_back(m);
    }
    if (const QString why = misplaced(note.members); !why.isEmpty())
        return refuse(why);
    return note;
}

// The number of a new set's note: after every note there.
qint64 nextOrder()
{
    qint64 last = 0;
    const QDir notes(notesFolder());
    for (const QString& name : notes.entryList(QDir::Files | QDir::Hidden))
        if (setNoteName().match(name).hasMatch())
            if (const std::optional<SetNote> note = readSetNote(notes.filePath(name)))
                last = std::max(last, note->order);
    return last + 1;
}

QString quoted(const QStringList& names)
{
    QStringList each;
    for (const QString& n : names)
        each << u'\u201C' + n + u'\u201D';
    return each.join(QStringLiteral(", "));
}

const QString kEnded = QStringLiteral("The application ended while it was putting the files of an export in place in "
                                      "the folder \u201C%1\u201D.");

// What the user is told of a set settled with files left as they were: which, and why.
SaveFile::Settled toldInPart(const SetNote& note, const QString& shown, const QStringList& replaced,
                             const QStringList& gone)
{
    QString message = kEnded.arg(shown);
    if (!replaced.isEmpty())
        message += replaced.size() == 1
                       ? QStringLiteral(" Another file was put in place of %1 since (by a later export, say), and was "
                                        "left as it is.").arg(quoted(replaced))
                       : QStringLiteral(" Other files were put in place of %1 since (by a later export, say), and were "
                                        "left as they are.").arg(quoted(replaced));
    if (!gone.isEmpty() && !note.undo)
        message += gone.size() == 1
                       ? QStringLiteral(" %1 was left as it was: its new file is no longer there.").arg(quoted(gone))
                       : QStringLiteral(" %1 were left as they were: their new files are no longer there.")
                             .arg(quoted(gone));
    if (!gone.isEmpty() && note.undo)
        message += gone.size() == 1
                       ? QStringLiteral(" %1 was left as the new one: the earlier file is no longer there to go back.")
                             .arg(quoted(gone))
                       : QStringLiteral(" %1 were left as the new ones: the earlier files are no longer there to go "
                                        "back.")
                             .arg(quoted(gone));
    if (const qsizetype settled = qsizetype(note.members.size()) - replaced.size() - gone.size(); settled > 0)
        message += settled == 1 ? (note.undo ? QStringLiteral(" The other file is the earlier one again.")
                                             : QStringLiteral(" The other file is the export's new one."))
                                : (note.undo ? QStringLiteral(" The other %1 are the earlier ones again.")
                                             : QStringLiteral(" The other %1 are the export's new ones."))
                                      .arg(settled);
    return {false,
            note.undo ? QStringLiteral("An interrupted export was not undone")
                      : QStringLiteral("An interrupted export was not finished"),
            message};
}

// Settles one interrupted set, from its note, touching a target only while it is still the set's
// own. "finish": each new file still beside its place goes in, where the target is still what the
// set found there; "undo": each new file that went in gives way to the copy of the earlier one, or
// goes where there was none. A target that is neither (a later export saved there since, say) is
// left as it is, and so is one whose file to go in is gone. Then the set's own temporary files and
// copies go (known again by their identity), and the note last. Each step looks at the disk first,
// so a kill while this runs leaves the rest to the next launch. The note stays when a step failed,
// or when the set's folder is not there (a disk not plugged in), for a later launch.
std::optional<SaveFile::Settled> settleSet(const SetNote& note)
{
    const QString folder = QFileInfo(note.members.front().target).path();
    const QString shown = QDir::toNativeSeparators(folder);
    // The set's note stands for its files from now on: no other note may have them removed.
    for (const SetMember& m : note.members) {
        forget(m.temp);
        forget(m.kept);
    }
    if (!QFileInfo(folder).isDir()) {
        qWarning().noquote() << "Files whose saving was interrupted wait for their folder:" << shown;
        return std::nullopt;
    }
    QString failure;
    const auto step = [&failure](bool ok) {
        if (!ok && failure.isEmpty())
            failure = systemReason(errno);
    };
    // What is at a path now; "?" (never a file's identity) when the disk would not say.
    const auto look = [&failure](const QString& path) {
        const std::optional<QByteArray> id = identity(path);
        if (!id && failure.isEmpty())
            failure = systemReason(errno);
        return id.value_or(QByteArrayLiteral("?"));
    };
    QStringList replaced, gone;
    QStringList leftovers;
    for (const SetMember& m : note.members) {
        const QByteArray now = look(m.target);
        const bool ownTemp = look(m.temp) == m.fresh;
        const bool ownKept = !m.kept.isEmpty() && look(m.kept) == m.keptId;
        const QByteArray target = native(m.target);
        const QString name = QFileInfo(m.target).fileName();
        bool tempUsed = false, keptUsed = false;
        if (!note.undo) {
            if (now == m.fresh) {
                // in place already
            } else if (ownTemp && now == m.before) {
                step(std::rename(native(m.temp).constData(), target.constData()) == 0);
                tempUsed = true;
            } else {
                (!ownTemp && now == m.before ? gone : replaced) << name;
            }
        } else if (now == m.fresh) {
            if (ownKept) {
                step(std::rename(native(m.kept).constData(), target.constData()) == 0);
                keptUsed = true;
            } else if (m.before.isEmpty()) {
                step(::unlink(target.constData()) == 0);
            } else {
                gone << name;
            }
        } else if (now.isEmpty() && ownKept) {
            step(std::rename(native(m.kept).constData(), target.constData()) == 0);
            keptUsed = true;
        } else if (now != m.before) {
            replaced << name;
        }
        if (ownTemp && !tempUsed)
            leftovers << m.temp;
        if (ownKept && !keptUsed)
            leftovers << m.kept;
    }
    SaveFile::syncFolder(folder);
    if (!failure.isEmpty()) {
        qWarning().noquote() << "Files whose saving was interrupted could not be settled:" << shown << failure;
        return SaveFile::Settled{
            true, QStringLiteral("An interrupted export could not be finished"),
            kEnded.arg(shown) +
                QStringLiteral(" They could not all be put in place now (%1): some of them may be new and some "
                               "earlier ones. This is tried again at the next launch.")
                    .arg(failure)};
    }
    for (const QString& path : std::as_const(leftovers))
        ::unlink(native(path).constData());
    removeSetNote(note.path);
    if (!replaced.isEmpty() || !gone.isEmpty()) {
        qWarning().noquote() << "Files whose saving was interrupted were left as they are:" << shown
                             << (replaced + gone).join(QStringLiteral(", "));
        return toldInPart(note, shown, replaced, gone);
    }
    if (note.undo)
        return SaveFile::Settled{false, QStringLiteral("An interrupted export was undone"),
                                 kEnded.arg(shown) + QStringLiteral(" The earlier files are all back in place.")};
    return SaveFile::Settled{false, QStringLiteral("An interrupted export was finished"),
                             kEnded.arg(shown) + QStringLiteral(" The export is finished now: all %1 of its files are "
                                                                "the new ones.")
                                                     .arg(note.members.size())};
}

// An earlier version's note, refused whole: its files stay as they are (no other note may have
// them removed either), and the user is told.
SaveFile::Settled refuseEarlierNote(const SetNote& note)
{
    for (const SetMember& m : note.members) {
        forget(m.temp);
        forget(m.kept);
    }
    const QString shown = QDir::toNativeSeparators(QFileInfo(note.members.front().target).path());
    qWarning().noquote() << "A note of files saved together by an earlier version is removed, its files left as"
                            " they are:"
                         << QDir::toNativeSeparators(note.path) << shown;
    removeSetNote(note.path);
    return {false, QStringLiteral("An interrupted export was left as it was"),
            kEnded.arg(shown) +
                QStringLiteral(" An earlier version of the application noted them without what tells them from files "
                               "put there since, so they were left as they are: some of them may be new and some "
                               "earlier ones. Exporting again puts a whole new set there.")};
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
        note.members.push_back({f->target_, f->temp_, {}, {}, {}, {}});
    }
    if (const QString why = misplaced(note.members); !why.isEmpty()) {
        qWarning().noquote() << "Files to be saved together are not one set:" << why;
        abandonAll();
        return fail(files.front()->target_, QStringLiteral("the files of one set are saved into one folder, each once"));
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
    }
    // From the first rename on, the set is noted as a whole, so that a launch after a kill finishes
    // it: every new file is complete on the disk by now, and by name too once its folder is synced
    // (a folder the disk does not confirm is said after the renames, as for a single save). A set
    // noted earlier that still waits for the same files (its folder was not there at a launch) is
    // settled after this one, and so finds this set's files there and leaves them.
    note.path = newSetNotePath();
    note.order = nextOrder();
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
    std::vector<SetNote> sets;
    for (const QString& name : notes.entryList(QDir::Files | QDir::Hidden)) {
        if (!setNoteName().match(name).hasMatch())
            continue;
        QString refused;
        const std::optional<SetNote> note = readSetNote(notes.filePath(name), &refused);
        if (!note) {
            qWarning().noquote() << "A note of files saved together is refused and removed, nothing it names touched ("
                                     + refused + "):"
                                 << QDir::toNativeSeparators(notes.filePath(name));
            QFile::remove(notes.filePath(name));
        } else if (note->earlier) {
            told << refuseEarlierNote(*note);
        } else {
            sets.push_back(*note);
        }
    }
    // The latest set first: an earlier one that names the same files then finds the later one's
    // files in their places, and leaves them.
    std::sort(sets.begin(), sets.end(), [](const SetNote& a, const SetNote& b) { return a.order > b.order; });
    for (const SetNote& note : sets)
        if (const std::optional<Settled> settled = settleSet(note))
            told << *settled;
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
