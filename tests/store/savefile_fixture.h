#pragma once
// What the tests of whole-file saves share: files written and read back, a save or a set of files
// killed part way in a process of its own, and the notes a launch settles.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable texts in the failure messages.
void PrintTo(const QString& s, std::ostream* os);

namespace SaveFixture {

QByteArray readAll(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// A file written an hour ago (by an earlier export, say): a file written now is known from it by
// its time as well.
void writeOld(const QString& path, const QByteArray& bytes);
// Every entry of the folder, hidden ones too.
QStringList entries(const QString& folder);
// Name → bytes of every file in the folder.
QMap<QString, QByteArray> held(const QString& folder);
// A copy that keeps the file's times, as "cp -a" and "rsync -a" make.
bool copyKeepingTimes(const QString& from, const QString& to);
QString systemReason(int error);

// A save of `target` killed after writing part of its bytes, in a process of its own.
void killedSave(const QString& target);
// A whole save.
void save(const QString& target, const QByteArray& bytes);
// A set of `files` (name → new bytes) saved together into `folder` in a process of its own, killed
// as by kill -9 just before its `n`-th `call` in the folder; with `failing`, that target's rename
// fails and the set goes back.
void killedSet(const QString& folder, const QMap<QString, QByteArray>& files, const char* call, int n,
               const QString& failing = {});

// A set of `files` (name → bytes) saved together into `folder`: "" when in place, else why not.
QString commitSet(const QString& folder, const QMap<QString, QByteArray>& files);

// The notes of saves under way, beside the data folder, and the names of its sets' notes.
QString notesFolder();
QStringList setNotes();

}  // namespace SaveFixture
