/*
 * Helpers the save tests share: they read, write and backdate files, list a folder's entries and
 * contents, copy files with their times kept, and drive SaveFile either whole or in a forked
 * child. A forked child lets a test see what a save stopped part way leaves on disk without ending
 * the test process; the parent waits and asserts how the child ended. commitSet builds the same
 * kind of set as killedSet, but in the test process, and returns what commitTogether answers.
 */
#include "savefile_fixture.h"

#include "diskfault.h"
#include "store/db.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace SaveFixture {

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

void writeOld(const QString& path, const QByteArray& bytes)
{
    writeFile(path, bytes);
    // Access and modification times are both set to a whole second an hour back.
    const timespec anHourAgo{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QMap<QString, QByteArray> held(const QString& folder)
{
    QMap<QString, QByteArray> in;
    for (const QString& f : entries(folder)) in[f] = readAll(folder + "/" + f);
    return in;
}

bool copyKeepingTimes(const QString& from, const QString& to)
{
    struct stat st;
    if (!QFile::copy(from, to) || ::stat(QFile::encodeName(from).constData(), &st) != 0) return false;
    // The source's access time, then its modification time: the order utimensat expects.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void killedSave(const QString& target)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child writes and flushes but never commits; _exit runs no destructors, so the SaveFile
    // is left as a kill would leave it. Exit code 0 means the write and flush succeeded, which the
    // parent asserts.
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

void save(const QString& target, const QByteArray& bytes)
{
    SaveFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    ASSERT_TRUE(f.commit());
}

void killedSet(const QString& folder, const QMap<QString, QByteArray>& files, const char* call, int n,
               const QString& failing)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<std::unique_ptr<SaveFile>> saves;
        std::vector<SaveFile*> set;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            saves.push_back(std::make_unique<SaveFile>(folder + "/" + it.key()));
            if (!saves.back()->open(QIODevice::WriteOnly) || saves.back()->write(it.value()) != it.value().size())
                _exit(1);
            set.push_back(saves.back().get());
        }
        // Faults are armed only after every file is open and written, just before the set is
        // committed.
        if (!failing.isEmpty()) DiskFault::failRename("/" + failing);
        DiskFault::dieAt(n, {folder}, {QString::fromLatin1(call)});
        SaveFile::commitTogether(set);
        // Reaching this exit means the child was not killed, so the parent's SIGKILL assertion
        // fails.
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << call << " " << n;
}

QString commitSet(const QString& folder, const QMap<QString, QByteArray>& files)
{
    std::vector<std::unique_ptr<SaveFile>> saves;
    std::vector<SaveFile*> set;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        saves.push_back(std::make_unique<SaveFile>(folder + "/" + it.key()));
        if (!saves.back()->open(QIODevice::WriteOnly) || saves.back()->write(it.value()) != it.value().size())
            return saves.back()->errorString();
        set.push_back(saves.back().get());
    }
    return SaveFile::commitTogether(set);
}

QString notesFolder() { return QFileInfo(DB::appFolderPath()).absolutePath() + "/qr-unfinished-saves"; }
QStringList setNotes() { return QDir(notesFolder()).entryList({"set-*"}, QDir::Files); }

}  // namespace SaveFixture
