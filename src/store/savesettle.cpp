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

// How a settled set left its folder, file by file, for what the user is told.
struct Outcome {
    QStringList replaced, gone, missing;  // left as they are, and why
    QStringList fresh, earlier;           // the files that hold the set's new file, and those that hold the earlier one
    QStringList none;                     // no file before the set, and none now after it went back
    QStringList kept, keptAs;             // earlier files whose only copy stays beside them, and the copies' names
    // Both kinds at once: the folder may now mix two exports.
    bool mixed() const { return !fresh.isEmpty() && !earlier.isEmpty(); }
};

// Said of the files that a set going back removed, since there were none before it.
QString noneBefore(const QStringList& none)
{
    return none.size() == 1 ? QStringLiteral("%1 was not there before the export, and is not there now.").arg(quoted(none))
                            : QStringLiteral("%1 were not there before the export, and are not there now.").arg(quoted(none));
}

// What the user is told of a set settled with files left as they were: which, and why. Where the
// folder is left holding some of the set's new files and some earlier ones (a copy of the folder
// that did not keep its times leaves no file known as the set's own, only what each holds), it
// says so plainly, names which are which and where an earlier file's only copy is, and asks for
// the export again.
SaveFile::Settled toldInPart(const SetNote& note, const QString& shown, const Outcome& o)
{
    const QStringList& replaced = o.replaced;
    const QStringList& gone = o.gone;
    const QStringList& missing = o.missing;
    QString message = kEnded.arg(shown);
    if (!replaced.isEmpty())
        message += replaced.size() == 1
                       ? QStringLiteral(" %1 changed since (a later export, or a copy of the folder that did not keep "
                                        "its times, say), and was left as it is.").arg(quoted(replaced))
                       : QStringLiteral(" %1 changed since (a later export, or a copy of the folder that did not keep "
                                        "their times, say), and were left as they are.").arg(quoted(replaced));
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
    if (o.mixed()) {
        message += QStringLiteral(" The folder may now mix two exports: %1 %2 from the new export, %3 from the earlier one.")
                       .arg(quoted(o.fresh), o.fresh.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                            quoted(o.earlier));
        if (!o.kept.isEmpty())
            message += o.kept.size() == 1
                           ? QStringLiteral(" The earlier %1 is kept beside it as %2.").arg(quoted(o.kept), quoted(o.keptAs))
                           : QStringLiteral(" The earlier %1 are kept beside them as %2, in that order.")
                                 .arg(quoted(o.kept), quoted(o.keptAs));
        if (!o.none.isEmpty())
            message += u' ' + noneBefore(o.none);
        message += QStringLiteral(" Export again to put one whole set there.");
    } else if (const qsizetype settled = qsizetype(note.members.size()) - replaced.size() - gone.size() -
                                         missing.size() - o.none.size();
               settled > 0 || !o.none.isEmpty()) {
        if (settled > 0)
            message += settled == 1 ? (note.undo ? QStringLiteral(" The other file is the earlier one again.")
                                                 : QStringLiteral(" The other file is the export's new one."))
                                    : (note.undo ? QStringLiteral(" The other %1 are the earlier ones again.")
                                                 : QStringLiteral(" The other %1 are the export's new ones."))
                                          .arg(settled);
        if (!o.none.isEmpty())
            message += u' ' + noneBefore(o.none);
    }
    return {false,
            note.undo ? QStringLiteral("An interrupted export was not undone")
                      : QStringLiteral("An interrupted export was not finished"),
            message};
}

// Puts `from` in `to`'s place. Two names of one file (a copy of the target kept as a second link
// to it) are in place already: the second name goes, since a rename between them leaves both.
bool putInPlace(const QString& from, const QString& to)
{
    if (oneFile(from, to))
        return ::unlink(native(from).constData()) == 0;
    return std::rename(native(from).constData(), native(to).constData()) == 0;
}

// Settles one interrupted set, from its note, touching a target only while it is still the set's
// own. "finish": each new file still beside its place goes in, where the target is still what the
// set found there; "undo": each new file that went in gives way to the copy of the earlier one, or
// goes where there was none. A target that is neither (a later export saved there since, say) is
// left as it is, and so is one whose file to go in is gone. Then the set's own temporary files and
// copies go (known again by their identity, or by their size, time and bytes), and the note last.
// Each step looks at the disk first, so a kill while this runs leaves the rest to the next launch.
// The note stays when a step failed, a removal too, or when the set's folder is not there (a disk
// not plugged in), for a later launch; the user is told either way. A folder left mixing the set's
// new files and earlier ones keeps the copy of each earlier file that is its only one, where the
// user is told it (`told`); a set settled only for a new one to replace its files keeps none.
SaveFile::Settled settleSet(const SetNote& note, bool told = true)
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
                               "launch that finds the folder."),
            note.path};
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
    // the same file where it was, or one of the same size, modification time and bytes (its
    // folder copied away and back keeping times, its disk mounted again under another device
    // number). A file written since is another one, whatever it holds: a later export may hold
    // what an earlier one did. A file that cannot be read now is not known again, and the note
    // waits for a later launch. The set's own hidden files are known by their size and bytes
    // alone: nothing but this set gives their names, so a plain copy of the folder ("cp" without
    // "-a", new times on every file) leaves them this set's, to go with its note.
    const auto same = [&failure](const QString& path, const QByteArray& now, const QByteArray& id,
                                 const QByteArray& held, bool hidden = false) {
        if (now == id)
            return true;
        if (held.isEmpty() || now.isEmpty() || now == "?" ||
            !(hidden ? sizeOf(now) == sizeOf(id) : sameSizeAndTime(now, id)))
            return false;
        const std::optional<QByteArray> d = digest(path);
        if (!d && failure.isEmpty())
            failure = systemReason(errno);
        return d == held;
    };
    // Whether a target left as it is holds what `held` names: known by size first, then its bytes.
    const auto holds = [&failure](const QString& path, const QByteArray& now, const QByteArray& id,
                                  const QByteArray& held) {
        if (held.isEmpty() || now.isEmpty() || now == "?" || sizeOf(now) != sizeOf(id))
            return false;
        const std::optional<QByteArray> d = digest(path);
        if (!d && failure.isEmpty())
            failure = systemReason(errno);
        return d == held;
    };
    Outcome o;
    QStringList leftovers;
    // The set's own copies of earlier files that did not go back, each with whether its target holds
    // that file still: where it does not, the copy is the only one left.
    std::vector<std::pair<const SetMember*, bool>> copies;
    for (const SetMember& m : note.members) {
        const QByteArray now = look(m.target);
        const QByteArray tempNow = look(m.temp);
        const bool ownTemp = same(m.temp, tempNow, m.fresh, m.freshDigest, true);
        const bool ownKept = !m.kept.isEmpty() && same(m.kept, look(m.kept), m.keptId, m.keptDigest, true);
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
        // What the target holds once settled: the set's new file, the earlier one, or neither.
        bool endsFresh = false, endsEarlier = false, leftAsItIs = false;
        if (!note.undo) {
            if (isFresh) {
                endsFresh = true;  // in place already
            } else if (ownTemp && isBefore) {
                step(putInPlace(m.temp, m.target));
                tempUsed = true;
                endsFresh = true;
            } else if (removed) {
                o.missing << name;
            } else if (!ownTemp && isBefore) {
                o.gone << name;
                endsEarlier = true;
            } else {
                o.replaced << name;
                leftAsItIs = true;
            }
        } else if (isFresh) {
            if (ownKept) {
                step(putInPlace(m.kept, m.target));
                keptUsed = true;
                endsEarlier = true;
            } else if (m.before.isEmpty()) {
                step(::unlink(target.constData()) == 0);
                o.none << name;
            } else {
                o.gone << name;
                endsFresh = true;
            }
        } else if (now.isEmpty() && ownKept) {
            step(putInPlace(m.kept, m.target));
            keptUsed = true;
            endsEarlier = true;
        } else if (!isBefore) {
            (removed ? o.missing : o.replaced) << name;
            leftAsItIs = !removed;
        } else if (m.before.isEmpty()) {
            o.none << name;
        } else {
            endsEarlier = true;
        }
        // A file left as it is (written since, or copied without its times) is told by what it holds.
        if (leftAsItIs) {
            endsFresh = holds(m.target, now, m.fresh, m.freshDigest);
            endsEarlier = !endsFresh && !m.before.isEmpty() && holds(m.target, now, m.before, m.keptDigest);
        }
        if (endsFresh)
            o.fresh << name;
        if (endsEarlier)
            o.earlier << name;
        if (ownTemp && !tempUsed)
            leftovers << m.temp;
        if (ownKept && !keptUsed)
            copies.push_back({&m, endsEarlier});
    }
    for (const auto& [m, targetHoldsIt] : copies) {
        if (told && o.mixed() && !targetHoldsIt) {
            // No longer a hidden file the launch removes: the only copy of the earlier file, named
            // in the notice, as a set that could not go back leaves it.
            o.kept << QFileInfo(m->target).fileName();
            o.keptAs << QFileInfo(m->kept).fileName();
        } else {
            leftovers << m->kept;
        }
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
    // The note goes only with the last hidden copy: a copy it no longer named would stay for good.
    QString unremoved;
    for (const QString& path : std::as_const(leftovers))
        if (::unlink(native(path).constData()) != 0 && errno != ENOENT && unremoved.isEmpty())
            unremoved = systemReason(errno);
    if (!unremoved.isEmpty()) {
        SaveFile::syncFolder(folder);
        qWarning().noquote() << "Files whose saving was interrupted are in place, their hidden copies not removed:"
                             << shown << unremoved;
        return SaveFile::Settled{
            true, QStringLiteral("An interrupted export could not be finished"),
            kEnded.arg(shown) +
                QStringLiteral(" Its files are in place, but the hidden copies beside them could not be removed now "
                               "(%1). This is tried again at the next launch.")
                    .arg(unremoved)};
    }
    removeSetNote(note.path);
    if (!o.replaced.isEmpty() || !o.gone.isEmpty() || !o.missing.isEmpty()) {
        qWarning().noquote() << "Files whose saving was interrupted were left as they are:" << shown
                             << (o.replaced + o.gone + o.missing).join(QStringLiteral(", "))
                             << (o.mixed() ? "(the folder may mix two exports)" : "");
        return toldInPart(note, shown, o);
    }
    // Back as before the set: the earlier files in place, and none where there was none.
    if (note.undo)
        return SaveFile::Settled{
            false, QStringLiteral("An interrupted export was undone"),
            kEnded.arg(shown) +
                (o.none.isEmpty() ? QStringLiteral(" The earlier files are all back in place.")
                 : o.earlier.isEmpty()
                     ? QStringLiteral(" None of its files was in the folder before the export, and none is there now.")
                     : QStringLiteral(" The earlier files are all back in place; ") + noneBefore(o.none))};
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

// The notes of saves that a kill interrupted, every entry of their folder looked at: sets first,
// then single saves. What the user is to be told.
QList<SaveFile::Settled> settleNotes(const QStringList& names)
{
    const QDir notes(notesFolder());
    // Sets of files first: their new files must not go as single saves' leftovers.
    QList<SaveFile::Settled> told;
    std::vector<SetNote> sets;
    // A set's note that cannot be read now names files that no single save's note may have
    // removed meanwhile; which ones is not known, so every single save's note waits with it.
    bool unreadSet = false;
    // A set's note refused whole (anything but a plain file, cut short, or naming files it may
    // not) touches nothing it names. Which single saves' notes are its files' (its new files not
    // yet in place, the copies of its earlier files, some of them the only copy left) is not known
    // either: every single save's note then goes with its file left as it is, and the user is told
    // which folders hold such files. The refused note goes last, so that a kill before then leaves
    // the same to the next launch; after that nothing of it is left to settle, or to tell again.
    QStringList refusedSets;
    for (const QString& name : names) {
        if (!namesASet(name))
            continue;
        QString refused;
        bool unreadable = false;
        const std::optional<SetNote> note = setNoteName().match(name).hasMatch()
                                                ? readSetNote(notes.filePath(name), &refused, &unreadable)
                                                : std::nullopt;
        if (!note && refused.isEmpty() && !unreadable)
            refused = QStringLiteral("a name no set's note has");
        const QString shown = QDir::toNativeSeparators(notes.filePath(name));
        if (!note && unreadable) {
            qWarning().noquote() << "A note of files saved together cannot be read now, and is kept (" + refused + "):"
                                 << shown;
            unreadSet = true;
            told << SaveFile::Settled{
                true, QStringLiteral("An interrupted export could not be settled"),
                QStringLiteral("The application ended while it was putting the files of an export in place, and its "
                               "note of them cannot be read now (%1): \u201C%2\u201D. Its files are left as they are, "
                               "so a folder may hold some of the export's new files and some earlier ones. This is "
                               "tried again at the next launch.")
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
    std::sort(sets.begin(), sets.end(), [](const SetNote& a, const SetNote& b) {
        return a.order != b.order ? a.order > b.order : a.path > b.path;
    });
    for (const SetNote& note : sets)
        told << settleSet(note);
    // Saves elsewhere, as their notes name them; the files not finished are told by folder.
    std::map<QString, QStringList> unfinished;
    std::map<QString, QStringList> unremoved;      // by folder: partial files that could not be removed now
    QString whyUnremoved;
    std::map<QString, QStringList> leftAsTheyAre;  // by folder
    bool singleKept = false;  // a single save's note that waits for a later launch
    for (const QString& name : names) {
        if (namesASet(name))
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
        const QString file = fi.fileName().mid(1, fi.fileName().size() - 1 - kMark.size() - 6);
        if (named && !refusedSets.isEmpty()) {
            if (present(temp))
                leftAsTheyAre[fi.absolutePath()] << fi.fileName();
        } else if (named) {
            // (A set killed before its note also left the copies of its targets' files, under the
            // same kind of name.)
            if (::unlink(native(temp).constData()) == 0) {
                QStringList& files = unfinished[fi.absolutePath()];
                if (!files.contains(file))
                    files << file;
            } else if (errno != ENOENT) {
                // Its note stays, for the next launch: without it the hidden file would stay for good.
                if (whyUnremoved.isEmpty())
                    whyUnremoved = systemReason(errno);
                QStringList& files = unremoved[fi.absolutePath()];
                if (!files.contains(file))
                    files << file;
                singleKept = true;
                continue;
            }
            // What a zip writer that made its own temporary file beside ours (as earlier versions
            // did) left there.
            const QStringList zips = fi.dir().entryList({fi.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
            for (const QString& z : zips)
                QFile::remove(fi.dir().filePath(z));
        }
        removeEntry(notes.filePath(name));
    }
    for (auto& [folder, files] : unfinished) {
        const QString shown = QDir::toNativeSeparators(folder);
        files.sort();
        told << (files.size() == 1
                     ? SaveFile::Settled{false, QStringLiteral("A save did not finish"),
                                         QStringLiteral("The application ended while it was saving %1 in the folder "
                                                        "\u201C%2\u201D. The save did not finish: its partial file "
                                                        "was removed, and the folder holds what it held before.")
                                             .arg(quoted(files), shown)}
                     : SaveFile::Settled{false, QStringLiteral("Saves did not finish"),
                                         QStringLiteral("The application ended while it was saving %1 in the folder "
                                                        "\u201C%2\u201D. Those saves did not finish: their partial "
                                                        "files were removed, and the folder holds what it held before.")
                                             .arg(quoted(files), shown)});
    }
    for (auto& [folder, files] : unremoved) {
        const QString shown = QDir::toNativeSeparators(folder);
        files.sort();
        qWarning().noquote() << "Partial files of saves that did not finish could not be removed:" << shown
                             << files.join(QStringLiteral(", ")) << whyUnremoved;
        told << SaveFile::Settled{
            true, files.size() == 1 ? QStringLiteral("A save did not finish") : QStringLiteral("Saves did not finish"),
            QStringLiteral("The application ended while it was saving %1 in the folder \u201C%2\u201D. The folder "
                           "holds what it held before, but the hidden partial %3 beside it could not be removed now "
                           "(%4). This is tried again at the next launch.")
                .arg(quoted(files), shown, files.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"),
                     whyUnremoved)};
    }
    // A refused note stays as long as a single save's note waits: that one may name a file of its set.
    if (!singleKept)
        for (const QString& path : std::as_const(refusedSets))
            if (!removeEntry(path))
                qWarning().noquote() << "A refused note of files saved together could not be removed:"
                                     << QDir::toNativeSeparators(path) << systemReason(errno);
    for (const auto& [folder, files] : leftAsTheyAre) {
        qWarning().noquote() << "Notes of saves are removed, their files left as they are (a set's note was refused):"
                             << QDir::toNativeSeparators(folder) << files.join(QStringLiteral(", "));
        told << SaveFile::Settled{
            false, QStringLiteral("An interrupted export was left as it was"),
            QStringLiteral("The application ended while it was saving files in the folder \u201C%1\u201D. The note "
                           "of an export it was putting in place could not be read, so the files there were left as "
                           "they are, in case they are that export's: some of them may be new and some earlier ones, "
                           "with hidden temporary files beside them. Check them, or export again.")
                .arg(QDir::toNativeSeparators(folder))};
    }
    QDir().rmdir(notesFolder());
    return told;
}

}  // namespace

QList<SaveFile::Settled> SaveFile::removeLeftovers(bool dataFolderToo)
{
    QList<Settled> told;
    // Every entry of the notes' folder is looked at, whatever it is: a note is never anything but
    // a plain file, and anything else named as one is refused as a note is. A folder that cannot
    // be read is not an empty one: what it holds waits, and the user is told.
    QString unread;
    if (const std::optional<QStringList> names = noteNames(&unread)) {
        told = settleNotes(*names);
    } else {
        const QString shown = QDir::toNativeSeparators(notesFolder());
        qWarning().noquote() << "The notes of saves under way cannot be read now (" + unread + "):" << shown;
        told << Settled{true, QStringLiteral("Interrupted saves could not be settled"),
                        QStringLiteral("The folder where the application notes the saves under way cannot be read now "
                                       "(%1): \u201C%2\u201D. Files that an export or a save was writing when the "
                                       "application ended may be left as they were, some of them new and some "
                                       "earlier ones, with hidden temporary files beside them. This is tried again "
                                       "at the next launch.")
                            .arg(unread, shown)};
    }
    // Saves in the data folder, by their name.
    if (dataFolderToo)
        for (const QString& path : leftoversInDataFolder())
            QFile::remove(path);
    return told;
}

QString SaveFile::settleSetsBefore(const QString& folder)
{
    QString unread;
    const std::optional<QStringList> names = noteNames(&unread);
    if (!names)
        return QStringLiteral("the notes of interrupted saves cannot be read (%1)").arg(unread);
    const QString here = QFileInfo(folder).canonicalFilePath();
    std::vector<SetNote> sets;
    for (const QString& name : *names) {
        if (!setNoteName().match(name).hasMatch())
            continue;
        // One that cannot be read now, or is refused, is left to the launch, which tells it; this
        // set is noted after it all the same (its name tells its order).
        const std::optional<SetNote> note = readSetNote(notesFolder() + u'/' + name);
        if (!note || note->earlier)
            continue;
        const QString there = QFileInfo(QFileInfo(note->members.front().target).path()).canonicalFilePath();
        if (!here.isEmpty() && there == here)
            sets.push_back(*note);
    }
    std::sort(sets.begin(), sets.end(), [](const SetNote& a, const SetNote& b) {
        return a.order != b.order ? a.order > b.order : a.path > b.path;
    });
    for (const SetNote& note : sets) {
        const Settled settled = settleSet(note, false);
        qWarning().noquote() << "Before a new set of files goes into its folder, an interrupted one there was settled:"
                             << settled.title;
        // One that could not be settled now has its note retired: the new set replaces its files.
        if (present(note.path)) {
            qWarning().noquote() << "Its note is removed, its files left as they are:"
                                 << QDir::toNativeSeparators(note.path);
            removeSetNote(note.path);
        }
    }
    return {};
}

QString SaveFile::stopWaiting(const QString& note)
{
    const QFileInfo fi(note);
    if (fi.absolutePath() != QFileInfo(notesFolder()).absoluteFilePath() || !setNoteName().match(fi.fileName()).hasMatch())
        return QStringLiteral("it is no note of an interrupted export");
    if (!removeEntry(note))
        return systemReason(errno);
    qWarning().noquote() << "The folder of an interrupted export is waited for no longer, its files left as they are:"
                         << QDir::toNativeSeparators(note);
    QDir().rmdir(notesFolder());
    return {};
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

