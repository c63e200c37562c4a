// Whole-file saves: a committed save replaces the target and leaves nothing beside it; a save
// killed half-way leaves a temporary file that the next launch finds again (by its name in the
// data folder, by its note elsewhere), while look-alike files of the user stay; every way of
// saving syncs the file, renames it into place and then syncs the folder, as the system calls show.
#include "store/db.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

// The file system calls of this test program, as the disk sees them: while `recording`, each sync
// names what it synced and each rename its target, in order. Every other call passes straight on.
namespace {
std::mutex callsLock;
bool recording = false;
QStringList calls;

void note(const QString& call)
{
    const std::lock_guard<std::mutex> l(callsLock);
    if (recording)
        calls.append(call);
}

QString pathOf(int fd)
{
    char buffer[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}
}  // namespace

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    const int r = real(fd);
    note("sync " + pathOf(fd));
    return r;
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int r = real(from, to);
    if (r == 0)
        note("rename " + QFileInfo(QFile::decodeName(to)).absoluteFilePath());
    return r;
}

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A save of `target` killed after writing part of its bytes, in a process of its own.
void killedSave(const QString& target)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SaveFile f(target);
        if (f.open(QIODevice::WriteOnly) && f.write("half") == 4 && f.flush())
            _exit(0);
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SaveFile, CommitReplacesCancelKeepsAndNothingIsLeftBeside)
{
    QTemporaryDir out;
    const QString target = out.filePath("report.pdf");
    writeFile(target, "old");
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        SaveFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
        EXPECT_EQ(readAll(target), "old");
        ASSERT_TRUE(f.commit());
    }
    EXPECT_EQ(readAll(target), "new");
    const auto mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    EXPECT_EQ(QFile(target).permissions() & mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const bool cancel : {true, false}) {
        SaveFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dropped");
        if (cancel) f.cancelWriting();  // else dropped with the object
    }
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(entries(out.path()), QStringList{"report.pdf"});
    // A folder where the file should go: the save fails and says so.
    QDir().mkpath(out.filePath("taken"));
    SaveFile blocked(out.filePath("taken"));
    EXPECT_FALSE(blocked.open(QIODevice::WriteOnly));
    EXPECT_FALSE(blocked.errorString().isEmpty());
}

TEST(SaveFile, WhatKilledSavesLeftIsFoundAgain)
{
    const QString data = DB::appFolder();
    const QString files = data + "/files/C1";
    QDir().mkpath(files);
    QTemporaryDir out;  // a folder the user chose for an export

    killedSave(files + "/body.html");
    killedSave(out.filePath("export.csv"));
    // The backup's zip writer names its own temporary file after ours.
    const QString zipTemp = SaveFile::reserve(out.filePath("backup.zip"));
    writeFile(zipTemp + ".Ab12Cd", "partial zip");
    ASSERT_EQ(entries(files).size(), 1);
    ASSERT_EQ(entries(out.path()).size(), 2);

    // The user's own files that look alike stay: in the data folder none is named so, and
    // elsewhere only what a note names goes.
    const QStringList users{"notes.txt.Ab12Cd", ".export.csv.qr-save-Zz99Zz", "plan.pdf.qr-save-ABCDEF"};
    for (const QString& name : users) writeFile(out.filePath(name), "mine");
    writeFile(files + "/AB12CD34-plan.pdf.qr-save-ABCDEF", "an attachment");

    SaveFile::removeLeftovers();
    EXPECT_EQ(entries(files), QStringList{"AB12CD34-plan.pdf.qr-save-ABCDEF"});
    QStringList expected = users;
    expected.sort();
    QStringList left = entries(out.path());
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(data).absolutePath() + "/qr-unfinished-saves"));
}

// A save is done only when a power cut can no longer undo it: the file's bytes are synced, then it
// is renamed over the target, then the folder that holds the new name is synced. Each way of
// writing a whole file, and the copy of an attachment into the data folder, does that.
TEST(SaveFile, EveryWayOfSavingSyncsTheFolderAfterTheRename)
{
    QTemporaryDir out;
    const QString folder = QFileInfo(out.path()).canonicalFilePath();
    const QString outside = folder + "/outside.pdf";
    writeFile(outside, "%PDF-1.4 attached");
    QDir().mkpath(folder + "/store");
    DB store(folder + "/store/quarrow.sqlite");
    store.setCompanyID("C1");
    struct Way {
        const char* what;
        std::function<QString()> save;  // the target's path; "" when the save failed
    };
    const QList<Way> ways{
        {"commit", [&] {
             SaveFile f(folder + "/report.pdf");
             return f.open(QIODevice::WriteOnly) && f.write("new") == 3 && f.commit() ? f.target() : QString();
         }},
        {"reserved", [&] {
             const QString target = folder + "/backup.zip";
             const QString temp = SaveFile::reserve(target);
             writeFile(temp, "zip");
             return SaveFile::commitReserved(temp, target).isEmpty() ? target : QString();
         }},
        {"copy", [&] {
             const QString target = folder + "/copy.pdf";
             return SaveFile::copy(outside, target).isEmpty() ? target : QString();
         }},
        {"attachment", [&] {
             const auto name = store.importFile(outside);
             return name ? store.fileURL(*name) : QString();
         }},
    };
    for (const Way& way : ways) {
        {
            const std::lock_guard<std::mutex> l(callsLock);
            calls.clear();
            recording = true;
        }
        const QString target = way.save();
        QStringList seen;
        {
            const std::lock_guard<std::mutex> l(callsLock);
            recording = false;
            seen = calls;
        }
        ASSERT_FALSE(target.isEmpty()) << way.what;
        const qsizetype renamed = seen.indexOf("rename " + target);
        ASSERT_GE(renamed, 1) << way.what << ": " << seen.join(", ").toStdString();
        EXPECT_TRUE(seen[renamed - 1].startsWith("sync " + QFileInfo(target).absolutePath() + "/."))
            << way.what << ": the file's bytes first, " << seen.join(", ").toStdString();
        EXPECT_TRUE(seen.mid(renamed + 1).contains("sync " + QFileInfo(target).absolutePath()))
            << way.what << ": " << seen.join(", ").toStdString();
    }
}

}  // namespace
