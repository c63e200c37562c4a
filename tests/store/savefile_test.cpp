// Whole-file saves: a committed save replaces the target and leaves nothing beside it; a save
// killed half-way leaves a temporary file that the next launch finds again (by its name in the
// data folder, by its note elsewhere), while look-alike files of the user stay; every way of
// saving syncs the file, renames it into place and then syncs the folder, as the system calls show;
// a disk that fills up or cannot sync folders is answered as the system answers (diskfault.h).
#include "diskfault.h"
#include "store/db.h"
#include "store/savefile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Readable texts in the failure messages of this file.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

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
    killedSave(out.filePath("backup.zip"));
    // A zip writer of earlier versions named its own temporary file after ours.
    const QStringList zipTemp = QDir(out.path()).entryList({".backup.zip.qr-save-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(zipTemp.size(), 1);
    writeFile(out.filePath(zipTemp.first() + ".Ab12Cd"), "partial zip");
    ASSERT_EQ(entries(files).size(), 1);
    ASSERT_EQ(entries(out.path()).size(), 3);

    // The user's own files that look alike stay: in the data folder none is named so, and
    // elsewhere only what a note names goes.
    const QStringList users{"notes.txt.Ab12Cd", ".export.csv.qr-save-Zz99Zz", "plan.pdf.qr-save-ABCDEF"};
    for (const QString& name : users) writeFile(out.filePath(name), "mine");
    writeFile(files + "/AB12CD34-plan.pdf.qr-save-ABCDEF", "an attachment");

    const QList<SaveFile::Settled> told = SaveFile::removeLeftovers();
    EXPECT_EQ(entries(files), QStringList{"AB12CD34-plan.pdf.qr-save-ABCDEF"});
    // The user is told once which saves did not finish, by folder (those in the data folder were
    // never the user's to see).
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, "Saves did not finish");
    EXPECT_EQ(told[0].message, "The application ended while it was saving \u201Cbackup.zip\u201D, \u201Cexport.csv\u201D "
                               "in the folder \u201C" + QDir::toNativeSeparators(out.path()) + "\u201D. Those saves did "
                               "not finish: their partial files were removed, and the folder holds what it held before.");
    EXPECT_TRUE(SaveFile::removeLeftovers().isEmpty());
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
        DiskFault::record(true);
        const QString target = way.save();
        DiskFault::record(false);
        const QStringList seen = DiskFault::calls();
        ASSERT_FALSE(target.isEmpty()) << way.what;
        const qsizetype renamed = seen.indexOf("rename " + target);
        ASSERT_GE(renamed, 1) << way.what << ": " << seen.join(", ").toStdString();
        EXPECT_TRUE(seen[renamed - 1].startsWith("sync " + QFileInfo(target).absolutePath() + "/."))
            << way.what << ": the file's bytes first, " << seen.join(", ").toStdString();
        EXPECT_TRUE(seen.mid(renamed + 1).contains("sync " + QFileInfo(target).absolutePath()))
            << way.what << ": " << seen.join(", ").toStdString();
    }
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A disk that fills up takes what fits of a write and refuses the rest. A writer that stops at the
// first short count without a word (the PDF engine writes through a QDataStream, which does) must
// not get a cut file put over the good one, and the reason is the system's, whatever the disk took.
TEST(SaveFile, AFileTheDiskCutShortNeverReplacesTheOldOne)
{
    QTemporaryDir out;
    const QString target = out.filePath("keep.pdf");
    const QByteArray picture(49'995, 'p');  // more than QFile's buffer: written past it at once
    struct Writer {
        const char* what;
        std::function<void(QDataStream&)> write;
        qint64 size;
    };
    const QList<Writer> writers{
        {"a picture", [&](QDataStream& s) {
             s.writeRawData("%PDF-1.4\n", 9);
             s.writeRawData(picture.constData(), int(picture.size()));
             s.writeRawData("trailer\n%%EOF\n", 14);
         }, 9 + picture.size() + 14},
        {"small pieces", [](QDataStream& s) {
             for (int i = 0; i < 2000; ++i)
                 s.writeRawData("0123456789 0 obj\n", 18);
         }, 2000 * 18},
    };
    for (const Writer& w : writers) {
        // Nothing fits; a short write in the middle; all but the last byte.
        for (const qint64 room : {qint64(0), qint64(7'714), w.size - 1}) {
            writeFile(target, "the good file");
            DiskFault::Scope fault;
            DiskFault::fill(room);
            SaveFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QDataStream stream(&f);
            w.write(stream);
            EXPECT_FALSE(f.commit()) << w.what << ", room " << room;
            EXPECT_GT(DiskFault::refused(), 0) << w.what << ", room " << room;
            EXPECT_EQ(f.errorString(), systemReason(ENOSPC)) << w.what << ", room " << room;
            EXPECT_EQ(readAll(target), "the good file") << w.what << ", room " << room;
            EXPECT_EQ(entries(out.path()), QStringList{"keep.pdf"}) << w.what << ", room " << room;
        }
    }
    // A writer that checks every count learns at once, with the reason.
    DiskFault::Scope fault;
    DiskFault::fill(100);
    SaveFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(picture), -1);
    EXPECT_EQ(f.errorString(), systemReason(ENOSPC));
    EXPECT_EQ(f.write("more"), -1) << "nothing is written after a failure";
    EXPECT_FALSE(f.commit());
}

// A file system that cannot sync a folder (it answers EINVAL, as some network and FUSE mounts do)
// keeps what is saved as well as it can: the save is done. A disk that fails the folder's sync
// after the rename leaves the file in place, and says so; the save's false answer keeps meaning
// that the target was left as it was.
TEST(SaveFile, AFolderSyncThatFailsAfterTheRenameIsNoFailedSave)
{
    QTemporaryDir out;
    const QString folder = out.path();
    writeFile(folder + "/outside.pdf", "%PDF-1.4 attached");
    QDir().mkpath(folder + "/store");
    DB store(folder + "/store/quarrow.sqlite");
    store.setCompanyID("C1");
    for (const int error : {EINVAL, EIO}) {
        const QString target = folder + "/report.pdf";
        writeFile(target, "old");
        DiskFault::Scope fault;
        DiskFault::failFolderSync(error);
        SaveFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
        EXPECT_TRUE(f.commit()) << error;
        EXPECT_EQ(readAll(target), "new") << error;
        if (error == EINVAL) {
            EXPECT_EQ(f.unconfirmed(), QString());
            EXPECT_EQ(SaveFile::syncFolder(folder), QString());
        } else {
            EXPECT_EQ(f.unconfirmed(), "\u201Creport.pdf\u201D is in place, but the disk did not confirm its folder (" +
                                           systemReason(EIO) + "): a power cut could still undo the save.");
        }
        // An attachment's copy is in place, and the record that names it can be made.
        QString why;
        const auto name = store.importFile(folder + "/outside.pdf", &why);
        ASSERT_TRUE(name.has_value()) << error << ": " << why.toStdString();
        EXPECT_EQ(readAll(store.fileURL(*name)), "%PDF-1.4 attached");
    }
}

// A save into a folder it makes (a new company's attachments) is on the disk only once the new
// folder's name is in its parent there: each new folder's parent is synced before the file is
// renamed into it.
TEST(SaveFile, AFolderMadeForASaveIsInItsParentOnTheDisk)
{
    QTemporaryDir out;
    const QString folder = QFileInfo(out.path()).canonicalFilePath();
    writeFile(folder + "/outside.pdf", "%PDF-1.4 attached");
    QDir().mkpath(folder + "/store");
    DB store(folder + "/store/quarrow.sqlite");
    store.setCompanyID("C7");
    ASSERT_FALSE(QFileInfo::exists(folder + "/store/files"));
    DiskFault::Scope fault;
    DiskFault::record(true);
    const auto name = store.importFile(folder + "/outside.pdf");
    DiskFault::record(false);
    ASSERT_TRUE(name.has_value());
    const QStringList seen = DiskFault::calls();
    const qsizetype renamed = seen.indexOf("rename " + folder + "/store/files/C7/" + *name);
    ASSERT_GE(renamed, 0) << seen.join(", ").toStdString();
    for (const QString& parent : {folder + "/store", folder + "/store/files"}) {
        const qsizetype synced = seen.indexOf("sync " + parent);
        EXPECT_TRUE(synced >= 0 && synced < renamed) << parent.toStdString() << ": " << seen.join(", ").toStdString();
    }
}

}  // namespace

namespace {

// A folder whose parent the disk does not confirm is made all the same, and so is every folder
// below it: the caller hears the disk's reason, and nothing is left half made.
TEST(SaveFile, MakeFolderMakesEveryFolderItCanAndSaysWhatFailed)
{
    QTemporaryDir out;
    const QString deep = out.filePath("a/b/c");
    {
        DiskFault::Scope fault;
        DiskFault::failFolderSync(EIO);
        EXPECT_EQ(SaveFile::makeFolder(deep), systemReason(EIO));
    }
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(SaveFile::makeFolder(deep), QString());
    // A file in the way: the folders above it stay, the reason is the system's.
    writeFile(out.filePath("file"), "mine");
    EXPECT_EQ(SaveFile::makeFolder(out.filePath("file/below")), systemReason(ENOTDIR));
    // A company's folder of attached files that cannot be made: the copy the user asked for is
    // refused with the reason.
    QDir().mkpath(out.filePath("store/files"));
    DB store(out.filePath("store/quarrow.sqlite"));
    store.setCompanyID("C9");
    writeFile(out.filePath("store/files/C9"), "in the way");
    QString why;
    EXPECT_FALSE(store.importFile(out.filePath("file"), &why).has_value());
    EXPECT_EQ(why, "the company's folder of stored files could not be made (" + systemReason(ENOTDIR) + ")");
}

// A save outside the data folder is found again after a kill only through its note: a note the
// disk cannot take refuses the save, and nothing of it is left beside the target or in the notes.
TEST(SaveFile, ASaveWhoseNoteCannotBeWrittenIsRefused)
{
    QTemporaryDir out;
    const QString target = out.filePath("export.csv");
    writeFile(target, "old");
    const QString notes = QFileInfo(DB::appFolderPath()).absolutePath() + "/qr-unfinished-saves";
    SaveFile f(target);
    {
        DiskFault::Scope fault;
        DiskFault::fill(0, "qr-unfinished-saves");
        EXPECT_FALSE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(f.errorString(), systemReason(ENOSPC));
    EXPECT_EQ(entries(out.path()), QStringList{"export.csv"});
    EXPECT_EQ(readAll(target), "old");
    EXPECT_FALSE(QFileInfo::exists(notes));
}

}  // namespace

// Sets of files saved together (SaveFile::commitTogether) whose note a launch settles: it touches a
// target only while it is still the set's own, whatever came to the folder between the kill and the
// launch, and a note that names files elsewhere touches nothing.
namespace {

const QString notesFolder() { return QFileInfo(DB::appFolderPath()).absolutePath() + "/qr-unfinished-saves"; }
QStringList setNotes() { return QDir(notesFolder()).entryList({"set-*"}, QDir::Files); }

// A set of `files` (name → new bytes) saved together into `folder` in a process of its own, killed
// as by kill -9 just before its `n`-th `call` in the folder; with `failing`, that target's rename
// fails and the set goes back.
void killedSet(const QString& folder, const QMap<QString, QByteArray>& files, const char* call, int n,
               const QString& failing = {})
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
        if (!failing.isEmpty()) DiskFault::failRename("/" + failing);
        DiskFault::dieAt(n, {folder}, {QString::fromLatin1(call)});
        SaveFile::commitTogether(set);
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << call << " " << n;
}

void save(const QString& target, const QByteArray& bytes)
{
    SaveFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    ASSERT_TRUE(f.commit());
}

QMap<QString, QByteArray> held(const QString& folder)
{
    QMap<QString, QByteArray> in;
    for (const QString& f : entries(folder)) in[f] = readAll(folder + "/" + f);
    return in;
}

// A file put in place of one of the set's targets after the kill (a newer save there) stays byte for
// byte, whichever way the set goes and however far it had gone; the set's other file is settled, its
// own leftovers go, and the notice names the file left.
TEST(SaveFileSet, AFileSavedInATargetsPlaceSinceTheKillIsLeftAsItIs)
{
    struct Case {
        const char* what;
        bool hadFile;      // a.txt held a file before the set
        const char* call;  // the set killed just before its n-th such call in the folder
        int n;
        bool failing;      // b.txt's rename fails, and the set goes back
    };
    const Case cases[] = {
        {"finish, a.txt not yet in", true, "rename", 1, false},
        {"finish, a.txt not yet in where there was no file", false, "rename", 1, false},
        {"finish, a.txt in", true, "rename", 2, false},
        {"undo, a.txt in where there was no file", false, "unlink", 1, true},
        {"undo, a.txt in, its earlier file not yet back", true, "rename", 3, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QString folder = out.path();
        if (c.hadFile) writeFile(folder + "/a.txt", "old a");
        writeFile(folder + "/b.txt", "old b");
        killedSet(folder, {{"a.txt", "new a"}, {"b.txt", "new b"}}, c.call, c.n, c.failing ? "b.txt" : "");
        save(folder + "/a.txt", "newer a");

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        const QMap<QString, QByteArray> expected{{"a.txt", "newer a"}, {"b.txt", c.failing ? "old b" : "new b"}};
        EXPECT_EQ(held(folder), expected) << c.what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << c.what;
        ASSERT_EQ(told.size(), 1) << c.what;
        EXPECT_EQ(told[0].title, c.failing ? "An interrupted export was not undone" : "An interrupted export was not finished")
            << c.what;
        EXPECT_EQ(told[0].message,
                  "The application ended while it was putting the files of an export in place in the folder \u201C" +
                      QDir::toNativeSeparators(folder) + "\u201D. Another file was put in place of \u201Ca.txt\u201D since "
                      "(by a later export, say), and was left as it is. The other file is the " +
                      (c.failing ? "earlier one again." : "export's new one."))
            << c.what;
    }
}

// The folder of a killed set copied away and back (as a copy does, or a removable disk mounted
// again under another device number): the same names and bytes, every file a new one. The launch
// knows the set's files again by their bytes, settles the set whole, leaves no hidden file and
// says what it did, whatever the moment of the kill.
TEST(SaveFileSet, AFolderCopiedAwayAndBackIsSettledWhole)
{
    struct Case {
        const char* what;
        const char* call;  // the set killed just before its n-th such call in the folder
        int n;
        bool failing;      // c.txt's rename fails, and the set goes back
    };
    const Case cases[] = {
        {"the note written, no file in yet", "rename", 1, false},
        {"a.txt in", "rename", 2, false},
        {"every file in, the copies of the earlier ones not yet removed", "unlink", 1, false},
        {"going back, a.txt not yet back", "rename", 4, true},
    };
    const QMap<QString, QByteArray> oldSet{{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "old c"}};
    const QMap<QString, QByteArray> newSet{{"a.txt", "new a!"}, {"b.txt", "new b!"}, {"c.txt", "new c!"}};
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QString folder = out.filePath("export");
        QDir().mkpath(folder);
        for (auto it = oldSet.cbegin(); it != oldSet.cend(); ++it) writeFile(folder + "/" + it.key(), it.value());
        killedSet(folder, newSet, c.call, c.n, c.failing ? "c.txt" : "");
        const QString away = out.filePath("copied away");
        QDir().mkpath(away);
        for (const QString& f : entries(folder)) ASSERT_TRUE(QFile::copy(folder + "/" + f, away + "/" + f)) << c.what;
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().rename(away, folder));

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(folder), c.failing ? oldSet : newSet) << c.what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << c.what;
        ASSERT_EQ(told.size(), 1) << c.what;
        const QString ended = "The application ended while it was putting the files of an export in place in the folder "
                              "\u201C" + QDir::toNativeSeparators(folder) + "\u201D.";
        EXPECT_EQ(told[0].title, c.failing ? "An interrupted export was undone" : "An interrupted export was finished")
            << c.what;
        EXPECT_EQ(told[0].message, ended + (c.failing ? " The earlier files are all back in place."
                                                      : " The export is finished now: all 3 of its files are the new ones."))
            << c.what;
    }
}

// A target that its user removed after the kill is said to be gone, not replaced, and is not made
// again; the set's other file is settled and nothing hidden is left.
TEST(SaveFileSet, ATargetRemovedSinceTheKillIsToldAsRemoved)
{
    struct Case {
        const char* what;
        int n;  // the set killed just before its n-th rename in the folder
        bool hadFiles;
    };
    const Case cases[] = {
        {"the note written, no file in yet", 1, true},
        {"a.txt in", 2, true},
        {"a.txt in, into an empty folder", 2, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QString folder = out.path();
        if (c.hadFiles) {
            writeFile(folder + "/a.txt", "old a");
            writeFile(folder + "/b.txt", "old b");
        }
        killedSet(folder, {{"a.txt", "new a"}, {"b.txt", "new b"}}, "rename", c.n);
        ASSERT_TRUE(QFile::remove(folder + "/a.txt")) << c.what;

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(folder), (QMap<QString, QByteArray>{{"b.txt", "new b"}})) << c.what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << c.what;
        ASSERT_EQ(told.size(), 1) << c.what;
        EXPECT_EQ(told[0].title, "An interrupted export was not finished") << c.what;
        EXPECT_EQ(told[0].message,
                  "The application ended while it was putting the files of an export in place in the folder \u201C" +
                      QDir::toNativeSeparators(folder) + "\u201D. \u201Ca.txt\u201D was no longer in the folder (removed "
                      "or renamed since), and was not made again. The other file is the export's new one.")
            << c.what;
    }
}

// A set's note that cannot be read now (the disk fails on it) is kept, and neither it nor any
// single save's note touches a file of the set: its new file waits beside its place. The user is
// told, and a later launch that can read the note finishes the set.
TEST(SaveFileSet, ANoteThatCannotBeReadNowWaitsWithItsFiles)
{
    QTemporaryDir out;
    const QString folder = out.path();
    writeFile(folder + "/a.txt", "old a");
    writeFile(folder + "/b.txt", "old b");
    killedSet(folder, {{"a.txt", "new a"}, {"b.txt", "new b"}}, "rename", 2);  // a.txt in, b.txt not yet
    const QMap<QString, QByteArray> killed = held(folder);
    const QStringList notes = setNotes();
    ASSERT_EQ(notes.size(), 1);
    QList<SaveFile::Settled> told;
    {
        DiskFault::Scope fault;
        DiskFault::failRead("qr-unfinished-saves/set-");
        told = SaveFile::removeLeftovers(false);
    }
    EXPECT_EQ(held(folder), killed);
    EXPECT_EQ(setNotes(), notes);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].warning);
    EXPECT_EQ(told[0].title, "An interrupted export could not be settled");
    EXPECT_EQ(told[0].message,
              "The application ended while it was putting the files of an export in place, and its note of them "
              "cannot be read now (" + QString::fromLocal8Bit(std::strerror(EIO)) + "): \u201C" +
                  QDir::toNativeSeparators(notesFolder() + "/" + notes.first()) + "\u201D. Its files are left as they "
                  "are, so a folder may hold some of the export's new files and some earlier ones. This is tried "
                  "again at the next launch.");

    told = SaveFile::removeLeftovers(false);
    EXPECT_EQ(held(folder), (QMap<QString, QByteArray>{{"a.txt", "new a"}, {"b.txt", "new b"}}));
    EXPECT_FALSE(QFileInfo::exists(notesFolder()));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, "An interrupted export was finished");
}

// A set's note refused whole (a link to a pipe, a pipe, or cut short) after a kill half way through
// six files touches nothing, and no single save's note touches a file of the set then either: the
// new files not yet in place and the copies of the earlier files stay beside the targets. The user
// is told so of that folder, once: a later launch finds nothing to settle and says nothing.
TEST(SaveFileSet, ARefusedNoteLeavesItsSetAsItIs)
{
    enum class Spoilt { linkToPipe, pipe, cutShort };
    const std::pair<Spoilt, const char*> cases[] = {
        {Spoilt::linkToPipe, "a link to a pipe"}, {Spoilt::pipe, "a pipe"}, {Spoilt::cutShort, "cut short"}};
    QMap<QString, QByteArray> oldSet, newSet;
    for (const char* name : {"bills.iif", "customers.iif", "items.iif", "jobs.csv", "payments.iif", "vendors.iif"}) {
        oldSet[name] = QByteArray("old ") + name;
        newSet[name] = QByteArray("new ") + name;
    }
    for (const auto& [spoilt, what] : cases) {
        QTemporaryDir out;
        const QString folder = out.filePath("export");
        QDir().mkpath(folder);
        for (auto it = oldSet.cbegin(); it != oldSet.cend(); ++it) writeFile(folder + "/" + it.key(), it.value());
        killedSet(folder, newSet, "rename", 4);  // three files in, three not yet
        const QMap<QString, QByteArray> killed = held(folder);
        ASSERT_EQ(killed.size(), 6 + 3 + 6) << what;  // the targets, three new files, six copies
        const QStringList notes = setNotes();
        ASSERT_EQ(notes.size(), 1) << what;
        const QString note = notesFolder() + "/" + notes.first();
        const QString pipe = out.filePath("pipe");
        if (spoilt == Spoilt::cutShort) {
            ASSERT_EQ(::truncate(QFile::encodeName(note).constData(), 300), 0) << what;
        } else {
            ASSERT_TRUE(QFile::remove(note)) << what;
            ASSERT_EQ(::mkfifo(QFile::encodeName(spoilt == Spoilt::pipe ? note : pipe).constData(), 0600), 0) << what;
            if (spoilt == Spoilt::linkToPipe) {
                ASSERT_TRUE(QFile::link(pipe, note)) << what;
            }
        }

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(folder), killed) << what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << what;
        ASSERT_EQ(told.size(), 1) << what;
        EXPECT_FALSE(told[0].warning) << what;
        EXPECT_EQ(told[0].title, "An interrupted export was left as it was") << what;
        EXPECT_EQ(told[0].message,
                  "The application ended while it was saving files in the folder \u201C" +
                      QDir::toNativeSeparators(folder) + "\u201D. The note of an export it was putting in place could "
                      "not be read, so the files there were left as they are, in case they are that export's: some "
                      "of them may be new and some earlier ones, with hidden temporary files beside them. Check "
                      "them, or export again.")
            << what;

        EXPECT_TRUE(SaveFile::removeLeftovers(false).isEmpty()) << what;
        EXPECT_EQ(held(folder), killed) << what;
    }
}

// Only plain files are read as notes: a link to a pipe, or a pipe, in a note's place (of a set or
// of a single save) never holds the launch, and goes; the pipe a link named stays.
TEST(SaveFileSet, ANoteThatIsNoPlainFileNeverHoldsTheLaunch)
{
    QTemporaryDir out;
    const QString pipe = out.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir().mkpath(notesFolder());
    for (const char* name : {"set-Link01", "Link02"})
        ASSERT_TRUE(QFile::link(pipe, notesFolder() + "/" + QLatin1String(name)));
    for (const char* name : {"set-Pipe03", "Pipe04"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(notesFolder() + "/" + QLatin1String(name)).constData(), 0600), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const bool quiet = SaveFile::removeLeftovers(false).isEmpty();
        _exit(quiet ? 0 : 1);
    }
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 50) {
        if (waited > 10000) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            QDir(notesFolder()).removeRecursively();  // not left to the next test
            FAIL() << "the launch waits on a pipe";
        }
        ::usleep(50000);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(QFileInfo::exists(notesFolder()));
    EXPECT_TRUE(QFileInfo(pipe).exists());
}

// A set noted earlier whose folder was not there at a launch (a disk not plugged in), which the
// launch says, then a later set into the same files killed in its turn: the launch settles the later one first, whatever the
// order of their notes, and the earlier one leaves the later one's files as they are.
TEST(SaveFileSet, ALaterSetIntoTheSameFilesIsSettledFirst)
{
    for (const bool earlierNamedFirst : {true, false}) {
        QTemporaryDir out;
        const QString folder = out.filePath("export");
        QDir().mkpath(folder);
        writeFile(folder + "/a.txt", "old a");
        writeFile(folder + "/b.txt", "old b");
        killedSet(folder, {{"a.txt", "earlier a"}, {"b.txt", "earlier b"}}, "rename", 1);
        const QStringList earlier = setNotes();
        ASSERT_EQ(earlier.size(), 1);
        ASSERT_TRUE(QDir().rename(folder, folder + " unplugged"));
        // The user is told which export waits for which folder.
        const QList<SaveFile::Settled> waiting = SaveFile::removeLeftovers(false);
        ASSERT_EQ(waiting.size(), 1);
        EXPECT_FALSE(waiting[0].warning);
        EXPECT_EQ(waiting[0].title, "An interrupted export waits for its folder");
        EXPECT_EQ(waiting[0].message,
                  "The application ended while it was putting the files of an export in place in the folder \u201C" +
                      QDir::toNativeSeparators(folder) + "\u201D. That folder is not there now (on a disk that is not "
                      "plugged in, say), so some of its files may be new and some earlier ones. The export is settled "
                      "at the first launch that finds the folder.");
        EXPECT_EQ(setNotes(), earlier) << "it waits for its folder";
        ASSERT_TRUE(QDir().rename(folder + " unplugged", folder));
        killedSet(folder, {{"a.txt", "later a"}, {"b.txt", "later b"}}, "rename", 1);
        QStringList later = setNotes();
        later.removeOne(earlier.first());
        ASSERT_EQ(later.size(), 1);
        // The launch takes the notes in the order of their names.
        QDir notes(notesFolder());
        ASSERT_TRUE(notes.rename(earlier.first(), earlierNamedFirst ? "set-AAAAAA" : "set-zzzzzz"));
        ASSERT_TRUE(notes.rename(later.first(), earlierNamedFirst ? "set-zzzzzz" : "set-AAAAAA"));

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        const QMap<QString, QByteArray> expected{{"a.txt", "later a"}, {"b.txt", "later b"}};
        EXPECT_EQ(held(folder), expected) << earlierNamedFirst;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << earlierNamedFirst;
        ASSERT_EQ(told.size(), 2) << earlierNamedFirst;
        EXPECT_EQ(told[0].title, "An interrupted export was finished");
        EXPECT_EQ(told[1].title, "An interrupted export was not finished");
        EXPECT_TRUE(told[1].message.contains("Other files were put in place of \u201Ca.txt\u201D, \u201Cb.txt\u201D since"))
            << told[1].message.toStdString();
    }
}

// What a save knows a file again by, as its note of a set holds it.
QByteArray identityOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':' +
           QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

// A note of a set made by hand: each member its target, new file and copy. In the form of the
// version before this one, it knows each file again by its place as it is now (the new file, or
// the target where there is none), so that only where the files are can refuse it; in the form of
// earlier versions, by name only.
void writeNote(bool earlier, const char* way, const QList<QStringList>& members)
{
    QByteArray bytes = (earlier ? QByteArray() : QByteArray("qr-set 2\n")) + way + '\n' + (earlier ? "" : "1\n");
    for (const QStringList& m : members) {
        for (const QString& field : m) bytes += QFile::encodeName(field) + '\0';
        if (earlier) continue;
        bytes += identityOf(QFileInfo::exists(m[1]) ? m[1] : m[0]) + '\0' + identityOf(m[2]) + '\0' +
                 (qstrcmp(way, "undo") == 0 ? QByteArray() : identityOf(m[0])) + '\0';
    }
    QDir().mkpath(notesFolder());
    writeFile(notesFolder() + "/set-Cr4ft1", bytes);
}

// A note that names a file outside its own folder (spelled with "..", a doubled "/", relative, or
// a second member in another folder) is refused whole: nothing it names is touched, in this
// version's form or in earlier versions'. An earlier version's note of its own folder is refused
// whole too (nothing tells its files from files put there since), and the user is told.
TEST(SaveFileSet, ANoteThatNamesFilesElsewhereTouchesNothing)
{
    QTemporaryDir root;
    const QString e = root.filePath("export"), o = root.filePath("other");
    const QMap<QString, QByteArray> inE{{"x.txt", "exported"}, {".x.txt.qr-save-Ab12Cd", "exported anew"}};
    const QMap<QString, QByteArray> inO{{"file.txt", "mine"}, {".file.txt.qr-save-Ab12Cd", "mine too"}};
    const auto lay = [](const QString& folder, const QMap<QString, QByteArray>& files) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (auto it = files.cbegin(); it != files.cend(); ++it) writeFile(folder + "/" + it.key(), it.value());
    };
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(root.path());
    struct Case {
        const char* what;
        const char* way;
        QList<QStringList> members;
        bool earlierOnly;  // a note of this version would be settled
        const char* told;  // the notice's title ("": none)
    };
    const Case cases[] = {
        {"\"..\"", "finish", {{e + "/../other/file.txt", e + "/../other/.file.txt.qr-save-Ab12Cd", ""}}, false, ""},
        {"\"..\", undo", "undo", {{e + "/../other/file.txt", e + "/../other/.file.txt.qr-save-Zz99Zz", ""}}, false, ""},
        {"doubled /", "finish", {{o + "//file.txt", o + "//.file.txt.qr-save-Ab12Cd", ""}}, false, ""},
        {"another folder", "finish",
         {{e + "/x.txt", e + "/.x.txt.qr-save-Ab12Cd", ""}, {o + "/file.txt", o + "/.file.txt.qr-save-Ab12Cd", ""}}, false, ""},
        {"relative", "finish", {{"other/file.txt", "other/.file.txt.qr-save-Ab12Cd", ""}}, false, ""},
        {"an earlier version's own", "finish", {{e + "/x.txt", e + "/.x.txt.qr-save-Ab12Cd", ""}}, true,
         "An interrupted export was left as it was"},
    };
    for (const Case& c : cases) {
        for (const bool earlier : {false, true}) {
            if (c.earlierOnly && !earlier) continue;
            const std::string what = std::string(c.what) + (earlier ? ", an earlier version's note" : "");
            lay(e, inE);
            lay(o, inO);
            writeNote(earlier, c.way, c.members);
            const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
            EXPECT_EQ(held(o), inO) << what;
            EXPECT_EQ(held(e), inE) << what;
            EXPECT_FALSE(QFileInfo::exists(notesFolder())) << what;
            EXPECT_EQ(told.size(), *c.told ? 1 : 0) << what;
            if (!told.isEmpty()) {
                EXPECT_EQ(told[0].title, c.told) << what;
            }
        }
    }
    QDir::setCurrent(cwd);
}

// A note of the version before this one (places only, no digests) is still settled by its places.
TEST(SaveFileSet, ANoteOfTheVersionBeforeIsSettledByItsPlaces)
{
    QTemporaryDir out;
    const QString e = out.filePath("export");
    QDir().mkpath(e);
    writeFile(e + "/x.txt", "exported");
    writeFile(e + "/.x.txt.qr-save-Ab12Cd", "exported anew");
    writeNote(false, "finish", {{e + "/x.txt", e + "/.x.txt.qr-save-Ab12Cd", ""}});
    const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
    EXPECT_EQ(held(e), (QMap<QString, QByteArray>{{"x.txt", "exported anew"}}));
    EXPECT_FALSE(QFileInfo::exists(notesFolder()));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, "An interrupted export was finished");
}

}  // namespace
