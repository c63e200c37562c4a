// Whole-file saves: a committed save replaces the target and leaves nothing beside it; a save
// killed half-way leaves a temporary file that the next launch finds again (by its name in the
// data folder, by its note elsewhere), while look-alike files of the user stay.
#include "store/db.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
