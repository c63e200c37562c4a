// Whole-file saves: a committed save replaces the target and leaves nothing beside it; a save
// killed half-way leaves a temporary file that the next launch finds again (by its name in the
// data folder, by its note elsewhere), while look-alike files of the user stay; every way of
// saving syncs the file, renames it into place and then syncs the folder, as the system calls show;
// a disk that fills up or cannot sync folders is answered as the system answers (diskfault.h).
#include "diskfault.h"
#include "savefile_fixture.h"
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

namespace {

using namespace SaveFixture;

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

// A partial file that cannot be removed now (the disk mounted read-only at that launch) keeps its
// note: the launch says it tries again, and the next one removes it.
TEST(SaveFile, APartialFileThatCannotBeRemovedKeepsItsNote)
{
    QTemporaryDir out;
    killedSave(out.filePath("export.csv"));
    QList<SaveFile::Settled> told;
    {
        DiskFault::Scope fault;
        DiskFault::failUnlink(".qr-save-", EROFS);
        told = SaveFile::removeLeftovers(false);
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].warning);
    EXPECT_EQ(told[0].title, "A save did not finish");
    EXPECT_EQ(told[0].message, "The application ended while it was saving \u201Cexport.csv\u201D in the folder \u201C" +
                                   QDir::toNativeSeparators(out.path()) + "\u201D. The folder holds what it held "
                                   "before, but the hidden partial file beside it could not be removed now (" +
                                   systemReason(EROFS) + "). This is tried again at the next launch.");
    EXPECT_EQ(entries(out.path()).size(), 1);

    told = SaveFile::removeLeftovers(false);
    ASSERT_EQ(told.size(), 1);
    EXPECT_FALSE(told[0].warning);
    EXPECT_EQ(told[0].title, "A save did not finish");
    EXPECT_TRUE(entries(out.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(notesFolder()));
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
