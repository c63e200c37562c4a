#pragma once
// The notes that whole-file saves keep outside the data folder while they run (savefile.h), shared
// by the saves that write them and the launch that settles what a kill left. Internal to the store.
#include <QByteArray>
#include <QLatin1String>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace SaveNotes {

// A temporary file's name: "." + the target's name + kMark + six letters and digits.
extern const QLatin1String kMark;
const QRegularExpression& tempName();

// The notes of saves under way outside the data folder: one small file each, named after the
// temporary file's random part and holding its path. Kept beside the data folder, not in it, so
// that a backup does not copy them and a restore does not move them.
QString notesFolder();
// Six letters and digits, at random: a temporary file's or a note's own part.
QString token();
QString noteOf(const QString& temporary);
bool inDataFolder(const QString& path);
QString systemReason(int error);
QByteArray native(const QString& path);

// A temporary file is done with: its note goes (outside the data folder).
void forget(const QString& temporary);
bool present(const QString& path);
// Every entry of the notes' folder, whatever it is (a folder or a link among them): none when the
// folder is not there; nullopt (and why) when it cannot be read now.
std::optional<QStringList> noteNames(QString* why = nullptr);
// Removes an entry of the notes' folder: a file, a link or a pipe, or a folder when it is empty.
bool removeEntry(const QString& path);
// Whether two paths name one file (two links to it, say); false when either cannot be looked at.
bool oneFile(const QString& a, const QString& b);

// What is at a path, to know it again: its device, inode, size and modification time, as text;
// "" when nothing is there. A rename or a link keeps all four; a newer file put in its place is
// another file. nullopt (and errno) when the disk would not say.
std::optional<QByteArray> identity(const QString& path);
// The size an identity() holds; -1 for none.
qint64 sizeOf(const QByteArray& identity);
// Whether two identities hold the same size and modification time: a copy that keeps times (as
// "cp -a" and "rsync -a" make) does, a file written anew does not.
bool sameSizeAndTime(const QByteArray& a, const QByteArray& b);
// What a file holds, as a SHA-256 digest in hexadecimal; nullopt (and errno) when it could not be
// read whole. A file's device and inode do not survive a copy, nor a disk mounted again under
// another device number; what it holds does.
std::optional<QByteArray> digest(const QString& path);

// How reading a note went.
enum class Read {
    read,        // `bytes` holds it
    notANote,    // not a plain file (a link, a pipe, a folder...), or gone: no save wrote it
    unreadable,  // it could not be read now (a permission, a disk error): it waits for a later launch
};
// Reads at most `limit` bytes of the note at `path`. Only a plain file is read, and it is opened
// without following a link and without waiting: a pipe in a note's place would hold the launch
// for good.
Read readNote(const QString& path, qint64 limit, QByteArray* bytes, QString* why = nullptr);

// A set of files put in place together (SaveFile::commitTogether()) and its note.
struct SetMember {
    QString target, temp, kept;
    QByteArray fresh, keptId, before;  // identity() of the new file, of the copy, of the target at first
    QByteArray freshDigest, keptDigest;  // digest() of the new file and of the copy ("" when not known)
};

struct SetNote {
    QString path;
    bool undo = false;
    bool earlier = false;  // an earlier version's note: names only
    qint64 order = 0;
    std::vector<SetMember> members;
};

const QRegularExpression& setNoteName();
// Whether a note's name is a set's, whatever follows "set-": one no set writes (an order that
// overflowed in an earlier version, more digits than an order has) is still a set's note, refused
// whole, never taken for a single save's. A note cut short as it was written (".new") is not one.
bool namesASet(const QString& name);
// The order a set's note carries in its name; -1 for a name without one (earlier versions') or with
// one that no set has (beyond any order a next set could follow).
qint64 orderInName(const QString& name);
QString newSetNotePath(qint64 order);
// "" when the note is on the disk, else why not.
QString writeSetNote(const SetNote& note);
void removeSetNote(const QString& path);
// Why these files are not what a set of saves names ("" when they are).
QString misplaced(const std::vector<SetMember>& members);
// A set's note as it was written, or nullopt and why it is refused whole (`unreadable` set when
// it could not be read now rather than being no note of a set).
std::optional<SetNote> readSetNote(const QString& path, QString* refused = nullptr, bool* unreadable = nullptr);
// The number of a new set's note: after every note there, those that cannot be read now too (their
// names carry it); nullopt (and why) when the notes' folder cannot be read, or no order is left
// (`noneLeft` then set: why names the note that holds the last one).
std::optional<qint64> nextOrder(QString* why = nullptr, bool* noneLeft = nullptr);

}  // namespace SaveNotes
