#include "diskfault.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards the strings, lists, room and counters below; the atomics are read first without it, and
// the lock is taken only when a fault is set.
std::mutex lock;
std::atomic<bool> filling{false};
std::string fillPart;
// Bytes still accepted by writes to paths containing fillPart; at zero or below, each further
// write fails with ENOSPC.
qint64 room = 0;
// Bytes asked for but not written since fill(), partial writes included.
qint64 refusedBytes = 0;
std::atomic<int> folderSyncError{0};
std::atomic<bool> recording{false};
struct FailedRename {
    std::string part;
    int error;
    int after;  // renames onto such a path that still go through
};
std::vector<FailedRename> failedRenames;  // under lock
std::atomic<bool> renamesFail{false};
std::atomic<bool> dying{false};
std::vector<std::string> diePaths;  // under lock
QStringList dieCalls;               // under lock
// Matching calls still to go; the call that brings it to zero kills the process.
int dieCountdown = 0;               // under lock
std::atomic<bool> linksRefused{false};
std::atomic<int> slowMs{0};
std::string slowPart;
std::atomic<int> slowSyncMs{0};
std::string slowSyncPart;  // under lock
std::atomic<bool> slowSyncStarted{false};
std::string mkdirPart;  // under lock
std::string readPart;   // under lock
std::atomic<int> readError{0};
std::atomic<int> mkdirError{0};
std::string unlinkPart;  // under lock
std::atomic<int> unlinkError{0};
std::string listPart;  // under lock
std::atomic<int> listError{0};
// Entries of the form "sync <path>", "sync failed <path>" or "rename <path>", added only while
// recording is on.
QStringList noted;

// readlink does not end the text with a zero byte, so the returned length builds the string; an
// unreadable descriptor gives no path, and a longer path is cut at the buffer size.
std::string pathOf(int fd)
{
    char buffer[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

void note(const QString& call)
{
    if (!recording.load())
        return;
    const std::lock_guard<std::mutex> l(lock);
    noted.append(call);
}

// A write or a sync of a file on the slow part of the disk takes its time.
void slowDown(int fd)
{
    const int ms = slowMs.load();
    if (ms <= 0)
        return;
    const std::string path = pathOf(fd);
    {
        // The sleep comes after the lock is released, so other threads are not held up while this
        // one waits.
        const std::lock_guard<std::mutex> l(lock);
        if (path.find(slowPart) == std::string::npos)
            return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The one slow sync, taken by the first sync of a file on its part of the disk.
void slowSyncOnce(int fd)
{
    if (slowSyncMs.load() <= 0)
        return;
    const std::string path = pathOf(fd);
    int ms = 0;
    {
        const std::lock_guard<std::mutex> l(lock);
        if (path.find(slowSyncPart) == std::string::npos)
            return;
        // exchange(0) under the lock lets only one matching sync take the delay; e.g. after
        // slowSync(500, "db"), the first fsync on a path containing "db" sleeps 500 ms and later
        // ones do not.
        ms = slowSyncMs.exchange(0);
    }
    // Set before the sleep, so a test on another thread can see that the slow sync is under way.
    if (ms > 0)
        slowSyncStarted = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Ends the process as a kill would when this call on `a` (or `b`) is the one dieAt() named.
void maybeDie(const char* call, const std::string& a, const std::string& b = {})
{
    if (!dying.load())
        return;
    const std::lock_guard<std::mutex> l(lock);
    if (!dieCalls.contains(QLatin1String(call)))
        return;
    bool counts = false;
    for (const std::string& part : diePaths)
        counts = counts || a.find(part) != std::string::npos || (!b.empty() && b.find(part) != std::string::npos);
    // Only matching calls count down; e.g. dieAt(3, {"x"}, {"rename"}) kills at the third rename
    // touching a path with "x". SIGKILL cannot be caught, so no cleanup runs.
    if (counts && --dieCountdown == 0)
        std::raise(SIGKILL);
}

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace DiskFault {

void fill(qint64 bytes, const QString& pathPart)
{
    const std::lock_guard<std::mutex> l(lock);
    fillPart = pathPart.toStdString();
    room = bytes;
    // Each fill() starts a fresh refused count.
    refusedBytes = 0;
    filling = true;
}

qint64 refused()
{
    const std::lock_guard<std::mutex> l(lock);
    return refusedBytes;
}

void failFolderSync(int error) { folderSyncError = error; }

void noLinks(bool on) { linksRefused = on; }

void slow(int ms, const QString& pathPart)
{
    const std::lock_guard<std::mutex> l(lock);
    slowPart = pathPart.toStdString();
    slowMs = ms;
}

void slowSync(int ms, const QString& pathPart)
{
    const std::lock_guard<std::mutex> l(lock);
    slowSyncPart = QFile::encodeName(pathPart).toStdString();
    slowSyncMs = ms;
    slowSyncStarted = false;
}

bool slowSyncBegun() { return slowSyncStarted.load(); }

void failRename(const QString& targetPart, int error, int after)
{
    const std::lock_guard<std::mutex> l(lock);
    // Entries pile up until clear() and are tried in order by rename.
    failedRenames.push_back({targetPart.toStdString(), error, after});
    renamesFail = true;
}

void failMkdir(const QString& pathPart, int error)
{
    const std::lock_guard<std::mutex> l(lock);
    mkdirPart = QFile::encodeName(pathPart).toStdString();
    mkdirError = error;
}

void failUnlink(const QString& pathPart, int error)
{
    const std::lock_guard<std::mutex> l(lock);
    unlinkPart = QFile::encodeName(pathPart).toStdString();
    unlinkError = error;
}

void failList(const QString& pathPart, int error)
{
    const std::lock_guard<std::mutex> l(lock);
    listPart = QFile::encodeName(pathPart).toStdString();
    listError = error;
}

void failRead(const QString& pathPart, int error)
{
    const std::lock_guard<std::mutex> l(lock);
    readPart = QFile::encodeName(pathPart).toStdString();
    // An empty fragment is found in every path, so it turns the fault off rather than failing
    // every read.
    readError = pathPart.isEmpty() ? 0 : error;
}

void dieAt(int n, const QStringList& pathParts, const QStringList& calls)
{
    const std::lock_guard<std::mutex> l(lock);
    dieCalls = calls;
    diePaths.clear();
    for (const QString& part : pathParts)
        diePaths.push_back(QFile::encodeName(part).toStdString());
    dieCountdown = n;
    // n of zero or less turns dying off.
    dying = n > 0;
}

// Fragments and the die list stay as they were, but nothing reads them while their flags and
// errors are zero; the log is emptied only by record(true).
void clear()
{
    filling = false;
    folderSyncError = 0;
    {
        const std::lock_guard<std::mutex> l(lock);
        failedRenames.clear();
        renamesFail = false;
    }
    dying = false;
    mkdirError = 0;
    readError = 0;
    unlinkError = 0;
    listError = 0;
    linksRefused = false;
    slowMs = 0;
    slowSyncMs = 0;
    slowSyncStarted = false;
    recording = false;
}

void record(bool on)
{
    const std::lock_guard<std::mutex> l(lock);
    if (on)
        noted.clear();
    recording = on;
}

QStringList calls()
{
    const std::lock_guard<std::mutex> l(lock);
    return noted;
}

}  // namespace DiskFault

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto system = real<ssize_t (*)(int, const void*, size_t)>("write");
    // The delay comes before the fill check, so a refused write on a slow path still waits.
    slowDown(fd);
    if (filling.load() && size > 0) {
        const std::string path = pathOf(fd);
        const std::lock_guard<std::mutex> l(lock);
        // filling is checked again under the lock because clear() may have turned it off since the
        // first look.
        if (filling.load() && path.find(fillPart) != std::string::npos) {
            if (room <= 0) {
                refusedBytes += qint64(size);
                errno = ENOSPC;
                return -1;
            }
            // A short write shows the caller the disk filling up: with room 1000 and size 4096,
            // 1000 bytes go through, 3096 are added to the refused count, room drops to 0, and the
            // next write gets ENOSPC.
            const size_t fits = std::min<size_t>(size, size_t(room));
            const ssize_t written = system(fd, data, fits);
            if (written > 0)
                room -= written;
            refusedBytes += qint64(size) - std::max<qint64>(written, 0);
            return written;
        }
    }
    return system(fd, data, size);
}

extern "C" ssize_t read(int fd, void* data, size_t size)
{
    static const auto system = real<ssize_t (*)(int, void*, size_t)>("read");
    if (const int error = readError.load(); error != 0) {
        const std::string path = pathOf(fd);
        const std::lock_guard<std::mutex> l(lock);
        if (path.find(readPart) != std::string::npos) {
            errno = error;
            return -1;
        }
    }
    return system(fd, data, size);
}

extern "C" int fsync(int fd)
{
    static const auto system = real<int (*)(int)>("fsync");
    if (dying.load())
        maybeDie("fsync", pathOf(fd));
    struct stat st;
    const int error = folderSyncError.load();
    // Only syncs of directories fail; syncs of files go on to the slow paths and the real fsync.
    if (error != 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        note("sync failed " + QFile::decodeName(QByteArray::fromStdString(pathOf(fd))));
        errno = error;
        return -1;
    }
    slowDown(fd);
    slowSyncOnce(fd);
    const int r = system(fd);
    note("sync " + QFile::decodeName(QByteArray::fromStdString(pathOf(fd))));
    return r;
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto system = real<int (*)(const char*, const char*)>("rename");
    maybeDie("rename", from, to);
    if (renamesFail.load()) {
        const std::lock_guard<std::mutex> l(lock);
        for (FailedRename& f : failedRenames)
            if (std::string(to).find(f.part) != std::string::npos && f.after-- <= 0) {
                errno = f.error;
                return -1;
            }
    }
    const int r = system(from, to);
    // Only renames that succeeded are logged, with the absolute destination path.
    if (r == 0)
        note("rename " + QFileInfo(QFile::decodeName(to)).absoluteFilePath());
    return r;
}

extern "C" int link(const char* from, const char* to) noexcept
{
    static const auto system = real<int (*)(const char*, const char*)>("link");
    maybeDie("link", from, to);
    // When links are refused, every hard link fails with EPERM, whatever the path.
    if (linksRefused.load()) {
        errno = EPERM;
        return -1;
    }
    return system(from, to);
}

extern "C" int unlink(const char* path) noexcept
{
    static const auto system = real<int (*)(const char*)>("unlink");
    maybeDie("unlink", path);
    if (const int error = unlinkError.load(); error != 0) {
        const std::lock_guard<std::mutex> l(lock);
        if (std::string(path).find(unlinkPart) != std::string::npos) {
            errno = error;
            return -1;
        }
    }
    return system(path);
}

extern "C" int mkdir(const char* path, mode_t mode) noexcept
{
    static const auto system = real<int (*)(const char*, mode_t)>("mkdir");
    if (const int error = mkdirError.load(); error != 0) {
        const std::lock_guard<std::mutex> l(lock);
        // Like unlink and opendir, the fault applies to any path containing the fragment and
        // leaves the rest to the real call.
        if (std::string(path).find(mkdirPart) != std::string::npos) {
            errno = error;
            return -1;
        }
    }
    return system(path, mode);
}

extern "C" DIR* opendir(const char* path)
{
    static const auto system = real<DIR* (*)(const char*)>("opendir");
    if (const int error = listError.load(); error != 0) {
        const std::lock_guard<std::mutex> l(lock);
        if (std::string(path).find(listPart) != std::string::npos) {
            errno = error;
            return nullptr;
        }
    }
    return system(path);
}
