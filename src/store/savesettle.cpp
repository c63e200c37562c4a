// What a launch does with the notes that whole-file saves killed part way left (savefile.h): a set
// of files is settled whole, a single save's temporary file goes, and the user is told of both.
#include "savefile.h"

#include "db.h"
#include "savenotes.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <unistd.h>

using namespace SaveNotes;

namespace {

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
                             const QStringList& gone, const QStringList& missing)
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
    if (!missing.isEmpty())
        message += missing.size() == 1
                       ? QStringLiteral(" %1 was no longer in the folder (removed or renamed since), and was not made "
                                        "again.").arg(quoted(missing))
                       : QStringLiteral(" %1 were no longer in the folder (removed or renamed since), and were not made "
                                        "again.").arg(quoted(missing));
    if (const qsizetype settled = qsizetype(note.members.size()) - replaced.size() - gone.size() - missing.size();
        settled > 0)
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
// copies go (known again by their identity, or by their size and bytes), and the note last. Each
// step looks at the disk first, so a kill while this runs leaves the rest to the next launch. The note stays when a step failed,
// or when the set's folder is not there (a disk not plugged in), for a later launch; the user is
// told either way.
SaveFile::Settled settleSet(const SetNote& note)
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
        return SaveFile::Settled{
            false, QStringLiteral("An interrupted export waits for its folder"),
            kEnded.arg(shown) +
                QStringLiteral(" That folder is not there now (on a disk that is not plugged in, say), so some of "
                               "its files may be new and some earlier ones. The export is settled at the first "
                               "launch that finds the folder.")};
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
    // Whether the file at `path`, `now` as look() saw it, is the one noted as `id` holding `held`:
    // the same file where it was, or one of the same size and bytes (its folder copied away and
    // back, its disk mounted again under another device number). A file that cannot be read now is
    // not known again, and the note waits for a later launch.
    const auto same = [&failure](const QString& path, const QByteArray& now, const QByteArray& id,
                                 const QByteArray& held) {
        if (now == id)
            return true;
        if (held.isEmpty() || now.isEmpty() || now == "?" || sizeOf(now) != sizeOf(id))
            return false;
        const std::optional<QByteArray> d = digest(path);
        if (!d && failure.isEmpty())
            failure = systemReason(errno);
        return d == held;
    };
    QStringList replaced, gone, missing;
    QStringList leftovers;
    for (const SetMember& m : note.members) {
        const QByteArray now = look(m.target);
        const QByteArray tempNow = look(m.temp);
        const bool ownTemp = same(m.temp, tempNow, m.fresh, m.freshDigest);
        const bool ownKept = !m.kept.isEmpty() && same(m.kept, look(m.kept), m.keptId, m.keptDigest);
        // The target holds the set's new file, or what the set found there (its copy holds the same).
        const bool isFresh = same(m.target, now, m.fresh, m.freshDigest);
        const bool isBefore = m.before.isEmpty() ? now.isEmpty() : same(m.target, now, m.before, m.keptDigest);
        // Gone since the kill: a target renamed or removed (by its user, say); never the set's doing.
        // Where there was no file before, the new file went in once its temporary file is gone (the
        // folder was synced before the note), so a target missing now was removed since as well.
        const bool removed = now.isEmpty() && (!m.before.isEmpty() || tempNow.isEmpty());
        const QByteArray target = native(m.target);
        const QString name = QFileInfo(m.target).fileName();
        bool tempUsed = false, keptUsed = false;
        if (!note.undo) {
            if (isFresh) {
                // in place already
            } else if (ownTemp && isBefore) {
                step(std::rename(native(m.temp).constData(), target.constData()) == 0);
                tempUsed = true;
            } else {
                (removed ? missing : !ownTemp && isBefore ? gone : replaced) << name;
            }
        } else if (isFresh) {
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
        } else if (!isBefore) {
            (removed ? missing : replaced) << name;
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
    if (!replaced.isEmpty() || !gone.isEmpty() || !missing.isEmpty()) {
        qWarning().noquote() << "Files whose saving was interrupted were left as they are:" << shown
                             << (replaced + gone + missing).join(QStringLiteral(", "));
        return toldInPart(note, shown, replaced, gone, missing);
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

QList<SaveFile::Settled> SaveFile::removeLeftovers(bool dataFolderToo)
{
    const QDir notes(notesFolder());
    // Every entry is looked at (a note is never anything but a plain file; anything else in the
    // notes' folder was not put there by a save).
    const auto names = [&notes] { return notes.entryList(QDir::Files | QDir::Hidden | QDir::System); };
    // Sets of files first: their new files must not go as single saves' leftovers.
    QList<Settled> told;
    std::vector<SetNote> sets;
    // A set's note that cannot be read now names files that no single save's note may have
    // removed meanwhile; which ones is not known, so every single save's note waits with it.
    bool unreadSet = false;
    // A set's note refused whole (no plain file, cut short, or naming files it may not) touches
    // nothing it names. Which single saves' notes are its files' (its new files not yet in place,
    // the copies of its earlier files, some of them the only copy left) is not known either: every
    // single save's note then goes with its file left as it is, and the user is told which
    // folders hold such files. The refused note goes last, so that a kill before then leaves the
    // same to the next launch; after that nothing of it is left to settle, or to tell again.
    QStringList refusedSets;
    for (const QString& name : names()) {
        if (!setNoteName().match(name).hasMatch())
            continue;
        QString refused;
        bool unreadable = false;
        const std::optional<SetNote> note = readSetNote(notes.filePath(name), &refused, &unreadable);
        const QString shown = QDir::toNativeSeparators(notes.filePath(name));
        if (!note && unreadable) {
            qWarning().noquote() << "A note of files saved together cannot be read now, and is kept (" + refused + "):"
                                 << shown;
            unreadSet = true;
            told << Settled{true, QStringLiteral("An interrupted export could not be settled"),
                            QStringLiteral("The application ended while it was putting the files of an export in "
                                           "place, and its note of them cannot be read now (%1): \u201C%2\u201D. Its "
                                           "files are left as they are, so a folder may hold some of the export's "
                                           "new files and some earlier ones. This is tried again at the next launch.")
                                .arg(refused, shown)};
        } else if (!note) {
            qWarning().noquote() << "A note of files saved together is refused, nothing it names touched ("
                                     + refused + "):"
                                 << shown;
            refusedSets << notes.filePath(name);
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
        told << settleSet(note);
    // Saves elsewhere, as their notes name them; the files not finished are told by folder.
    std::map<QString, QStringList> unfinished;
    std::map<QString, QStringList> leftAsTheyAre;  // by folder
    bool singleKept = false;  // a single save's note that cannot be read now waits for a later launch
    for (const QString& name : names()) {
        if (setNoteName().match(name).hasMatch())
            continue;  // a set's note: one that waits, or one refused
        QByteArray bytes;
        QString why;
        const Read read = readNote(notes.filePath(name), 4096, &bytes, &why);
        if (read == Read::unreadable || (read == Read::read && unreadSet && refusedSets.isEmpty())) {
            singleKept = true;
            if (read == Read::unreadable)
                qWarning().noquote() << "A note of a save cannot be read now, and is kept (" + why + "):"
                                     << QDir::toNativeSeparators(notes.filePath(name));
            continue;
        }
        const QString temp = QFile::decodeName(bytes);
        const QFileInfo fi(temp);
        const bool named = read == Read::read && fi.isAbsolute() && tempName().match(fi.fileName()).hasMatch() &&
                           fi.fileName().endsWith(name);
        if (named && !refusedSets.isEmpty()) {
            if (present(temp))
                leftAsTheyAre[fi.absolutePath()] << fi.fileName();
        } else if (named) {
            // (A set killed before its note also left the copies of its targets' files, under the
            // same kind of name.)
            if (QFile::remove(temp)) {
                QStringList& files = unfinished[fi.absolutePath()];
                if (const QString file = fi.fileName().mid(1, fi.fileName().size() - 1 - kMark.size() - 6);
                    !files.contains(file))
                    files << file;
            }
            // What a zip writer that made its own temporary file beside ours (as earlier versions
            // did) left there.
            const QStringList zips = fi.dir().entryList({fi.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
            for (const QString& z : zips)
                QFile::remove(fi.dir().filePath(z));
        }
        QFile::remove(notes.filePath(name));
    }
    for (auto& [folder, files] : unfinished) {
        const QString shown = QDir::toNativeSeparators(folder);
        files.sort();
        told << (files.size() == 1
                     ? Settled{false, QStringLiteral("A save did not finish"),
                               QStringLiteral("The application ended while it was saving %1 in the folder "
                                              "\u201C%2\u201D. The save did not finish: its partial file was "
                                              "removed, and the folder holds what it held before.")
                                   .arg(quoted(files), shown)}
                     : Settled{false, QStringLiteral("Saves did not finish"),
                               QStringLiteral("The application ended while it was saving %1 in the folder "
                                              "\u201C%2\u201D. Those saves did not finish: their partial files were "
                                              "removed, and the folder holds what it held before.")
                                   .arg(quoted(files), shown)});
    }
    // A refused note stays as long as a single save's note waits: that one may name a file of its set.
    if (!singleKept)
        for (const QString& path : std::as_const(refusedSets))
            QFile::remove(path);
    for (const auto& [folder, files] : leftAsTheyAre) {
        qWarning().noquote() << "Notes of saves are removed, their files left as they are (a set's note was refused):"
                             << QDir::toNativeSeparators(folder) << files.join(QStringLiteral(", "));
        told << Settled{false, QStringLiteral("An interrupted export was left as it was"),
                        QStringLiteral("The application ended while it was saving files in the folder \u201C%1\u201D. "
                                       "The note of an export it was putting in place could not be read, so the "
                                       "files there were left as they are, in case they are that export's: some of "
                                       "them may be new and some earlier ones, with hidden temporary files beside "
                                       "them. Check them, or export again.")
                            .arg(QDir::toNativeSeparators(folder))};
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

