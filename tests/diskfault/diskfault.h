#pragma once
// The disk as a test program sees it. Every call passes straight on to the system unless a test
// arms a fault, at the level where the system itself answers:
// - a disk that fills: writes to files whose path holds a given text take a given number of bytes
//   more; the write that reaches the end is cut short (it writes what fits and answers with that
//   count) and every later one fails with ENOSPC, as the kernel answers on a full file system;
// - a file system that cannot sync folders: an fsync of a folder fails with a given error;
// - a slow disk: writes to and syncs of files whose path holds a given text each take longer;
// - one slow sync: the next sync of such a file takes a given time longer (a large file's final
//   sync, which no step of the work can interrupt);
// - a record of the syncs and renames, in order, for the order a save must keep;
// - a kill: the process ends as by kill -9 just before a given call that changes or syncs the disk.
// Linking this library into a test program puts these in front of the C library's own.
#include <QString>
#include <QStringList>

#include <cerrno>

namespace DiskFault {
// Files whose path holds `pathPart` take `room` bytes more, the rest is refused. The default part
// names the temporary files of every whole-file save.
void fill(qint64 room, const QString& pathPart = QStringLiteral(".qr-save-"));
// How many bytes the files written since fill() were refused (0 while nothing was cut).
qint64 refused();
// An fsync of a folder fails with `error` (EINVAL: a file system that cannot sync folders; EIO:
// a disk that fails); 0: folders sync again.
void failFolderSync(int error);
// A rename onto a path that holds `targetPart` fails with `error` (and renames nothing), once the
// first `after` renames onto such a path went through. Each call adds one such rule.
void failRename(const QString& targetPart, int error = EIO, int after = 0);
// Reading a file whose path holds `pathPart` fails with `error` (EIO: a disk that fails), as the
// system answers a read it cannot do; "": files read again.
void failRead(const QString& pathPart, int error = EIO);
// Making a folder whose path holds `pathPart` fails with `error` (and makes nothing).
void failMkdir(const QString& pathPart, int error);
// Removing a file whose path holds `pathPart` fails with `error` (EROFS: a disk mounted read-only),
// and removes nothing.
void failUnlink(const QString& pathPart, int error = EROFS);
// Listing a folder whose path holds `pathPart` fails with `error` (EACCES, EIO), as opendir answers.
void failList(const QString& pathPart, int error = EIO);
// Each write to, and each sync of, a file whose path holds `pathPart` takes `ms` longer (0: the
// disk's own pace again).
void slow(int ms, const QString& pathPart);
// The next sync (fsync) of a file or folder whose path holds `pathPart` takes `ms` longer; the
// ones after it take their own time again.
void slowSync(int ms, const QString& pathPart);
// True once the slow sync that slowSync() armed has begun (it is under way, or over).
bool slowSyncBegun();
// Links cannot be made (EPERM), as on a file system that has none.
void noLinks(bool on);
// The process ends at once, as by kill -9, just before the `n`-th call (counted from 1, from now)
// of those named in `calls` ("rename", "link", "unlink", "fsync") on a file or folder whose path
// holds one of `pathParts`.
void dieAt(int n, const QStringList& pathParts, const QStringList& calls = {"rename", "link", "unlink", "fsync"});
// Everything passes straight on again (the record too stops).
void clear();

// While recording, each sync is noted as "sync <path>" and each rename as "rename <target>".
void record(bool on);
QStringList calls();

// Clears the faults when it goes, so that a failed check cannot leave the next test a full disk.
struct Scope {
    Scope() = default;
    ~Scope() { clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
}  // namespace DiskFault
