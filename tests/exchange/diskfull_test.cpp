// The exchange's files on a disk that misbehaves (diskfault.h): the accountant's files, the CSV
// folder and a backup written onto a disk that fills up are refused with the system's reason and
// replace nothing; on a file system that cannot sync folders they are saved, and a disk that fails
// the folder's sync after the rename leaves them in place and says so; a folder an export makes is
// in its parent on the disk before anything is saved into it; the accountant's six files killed at
// any moment are all old or all new once the launch has swept.
#include "diskfault.h"
#include "exchange/backup.h"
#include "exchange/qb.h"
#include "exchange_fixture.h"

#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "store/db.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList alerts;
void keepAlert(const QString& title, const QString& message) { alerts.append(title + " | " + message); }

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

DB& companyDB() {
    DB& db = DB::shared();
    if (db.companyID().isEmpty()) db.createCompany("Acme Builders", "Pat", "CO");
    return db;
}

// One export into `folder`, the file it writes first (which a failure names), and what it says.
struct Export {
    const char* what;
    const char* first;
    std::function<QStringList(const QString& folder)> run;  // the messages: "" when all went well
};

QList<Export> exports() {
    return {
        {"QuickBooks files", "invoices-and-pay-apps.iif",
         [](const QString& folder) {
             const QString why = QB::exportAll(companyDB(), folder, std::nullopt);
             return why.isEmpty() ? QStringList() : QStringList{why};
         }},
        {"CSV folder", "company.csv", [](const QString& folder) { return Backup::writeCompanyCSV(companyDB(), folder); }},
        {"backup", "keep.zip",
         [](const QString& folder) {
             alerts.clear();
             TnSystem::ScopedAnswers a;
             a->saveFile = [&](const QString&, const QString&, const QString&) { return folder + "/keep.zip"; };
             a->confirm = [](const TnSystem::Confirmation&) { return true; };  // it replaces the file there
             Backup::backupAll();
             return alerts;
         }},
    };
}

TEST(ExchangeDisk, AFullDiskIsSaidAndReplacesNothing) {
    TnAlert::setPresenter(keepAlert);
    DB::shared().checkpoint();
    for (const Export& e : exports()) {
        for (const qint64 room : {qint64(0), qint64(60)}) {
            QTemporaryDir out;
            const QString first = out.filePath(e.first);
            writeFile(first, "the good file");
            QStringList said;
            {
                DiskFault::Scope fault;
                DiskFault::fill(room);
                said = e.run(out.path());
            }
            ASSERT_FALSE(said.isEmpty()) << e.what << ", room " << room;
            EXPECT_TRUE(said.first().contains(e.first) && said.first().contains("(" + reason(ENOSPC) + ")"))
                << e.what << ", room " << room << ": " << said.first().toStdString();
            EXPECT_EQ(readAll(first), "the good file") << e.what << ", room " << room;
            EXPECT_TRUE(QDir(out.path()).entryList({".*qr-save*"}, QDir::Files | QDir::Hidden).isEmpty())
                << e.what << ", room " << room;
        }
    }
    TnAlert::setPresenter(nullptr);
}

TEST(ExchangeDisk, AFolderSyncThatFailsAfterTheRenameLeavesTheFilesInPlace) {
    TnAlert::setPresenter(keepAlert);
    for (const int error : {EINVAL, EIO}) {
        QTemporaryDir out;
        DiskFault::Scope fault;
        DiskFault::failFolderSync(error);
        // Each export is written; a backup says when the disk did not confirm it.
        for (const Export& e : exports()) {
            const QStringList said = e.run(out.path());
            EXPECT_TRUE(QFileInfo(out.filePath(e.first)).size() > 0) << e.what << ", " << error;
            if (error == EINVAL || QString(e.what) != "backup") {
                EXPECT_TRUE(said.isEmpty()) << e.what << ", " << error << ": " << said.join("; ").toStdString();
            } else {
                EXPECT_EQ(said, QStringList{"Backup saved | \u201Ckeep.zip\u201D is in place, but the disk did not confirm "
                                            "its folder (" + reason(EIO) + "): a power cut could still undo the save."});
            }
        }
    }
    TnAlert::setPresenter(nullptr);
}

// The accountant's six files are one set: a disk that fills up at any one of them, or a rename that
// fails part way through putting them in place (on a file system with links or without), leaves
// the folder's earlier export byte for byte (a file it did not hold is not there), and nothing of
// the save beside it.
TEST(ExchangeDisk, AnAccountantsExportIsWrittenWholeOrNotAtAll) {
    const QStringList& names = QB::fileNames();
    QTemporaryDir fresh;
    ASSERT_EQ(QB::exportAll(companyDB(), fresh.path(), std::nullopt), "");
    QList<qint64> sizes;
    for (const QString& n : names) sizes << QFileInfo(fresh.filePath(n)).size();
    const QString notesFolder = QFileInfo(DB::appFolderPath()).absolutePath() + "/qr-unfinished-saves";
    for (int k = 0; k < names.size(); ++k) {
        for (const char* how : {"a full disk", "its rename", "its rename without links"}) {
            const bool atRename = QByteArray(how).startsWith("its rename");
            const std::string what = names[k].toStdString() + ", " + how;
            QTemporaryDir out;
            QMap<QString, QByteArray> before;
            for (int i = 0; i < names.size(); ++i)
                if (i != 4) {  // the earlier export lacked one file
                    before[names[i]] = "old " + names[i].toUtf8();
                    writeFile(out.filePath(names[i]), before[names[i]]);
                }
            QString why;
            {
                DiskFault::Scope fault;
                if (atRename) {
                    DiskFault::failRename("/" + names[k]);
                    DiskFault::noLinks(QByteArray(how).endsWith("without links"));
                } else {
                    qint64 room = 1;
                    for (int i = 0; i < k; ++i) room += sizes[i];
                    DiskFault::fill(room);
                }
                why = QB::exportAll(companyDB(), out.path(), std::nullopt);
            }
            EXPECT_TRUE(why.contains(names[k]) && why.contains("(" + reason(atRename ? EIO : ENOSPC) + ")"))
                << what << ": " << why.toStdString();
            QMap<QString, QByteArray> after;
            for (const QString& n : QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                after[n] = readAll(out.filePath(n));
            EXPECT_EQ(after, before) << what;
            EXPECT_FALSE(QFileInfo::exists(notesFolder)) << what;
        }
    }
}

// `work` in a process of its own, killed as by kill -9 just before its `n`-th step (a rename, link,
// removal or sync) in `folder` or in the notes of saves under way; true when the kill came.
bool killedAt(int n, const QString& folder, const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        DiskFault::dieAt(n, {folder, "qr-unfinished-saves"});
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// An accountant's export into a folder that holds an earlier set (which lacked one file), killed at
// each of its steps in turn; then the launch's sweep, itself killed at each of its steps in turn
// and run again until it runs through. The folder then holds the earlier set or the new one,
// whole, and nothing else, and no note is left: the earlier set until the renames begin, the new
// one from then on; and for an export whose last rename fails, the earlier one again from the
// moment it begins to put the earlier files back, unless its note cannot be changed to say so:
// then nothing goes back, and the launch finishes the set.
TEST(ExchangeDisk, AnAccountantsExportKilledAtAnyMomentIsFinishedOrPutBackWhole) {
    const QStringList& names = QB::fileNames();
    QTemporaryDir fresh;
    ASSERT_EQ(QB::exportAll(companyDB(), fresh.path(), std::nullopt), "");
    QMap<QString, QByteArray> newSet, oldSet;
    for (const QString& n : names) {
        newSet[n] = readAll(fresh.filePath(n));
        if (n != "payments.csv") oldSet[n] = "old " + n.toUtf8();
    }
    // What a folder holds: "old", "new", or each file and what it is.
    const auto holds = [&](const QString& folder) {
        QMap<QString, QByteArray> in;
        for (const QString& f : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            in[f] = readAll(folder + "/" + f);
        if (in == oldSet) return QString("old");
        if (in == newSet) return QString("new");
        QStringList each;
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            each << it.key() + (it.value() == oldSet.value(it.key()) ? " old" : it.value() == newSet.value(it.key()) ? " new" : " other");
        return each.join(", ");
    };
    const QString notesFolder = QFileInfo(DB::appFolderPath()).absolutePath() + "/qr-unfinished-saves";
    enum Way { Whole, Failing, Unnoted };
    for (const Way way : {Whole, Failing, Unnoted}) {
        const char* what = way == Whole ? "an export" : way == Failing ? "a failing export" : "a failing export unnoted";
        QStringList phases;  // what the folder held, each time it changed from one kill to the next
        bool killed = true;
        for (int n = 1; killed; ++n) {
            ASSERT_LT(n, 200);
            QTemporaryDir out;
            for (auto it = oldSet.cbegin(); it != oldSet.cend(); ++it) writeFile(out.filePath(it.key()), it.value());
            killed = killedAt(n, out.path(), [&] {
                if (way != Whole) DiskFault::failRename("/job-cost.csv");
                if (way == Unnoted) DiskFault::failRename("qr-unfinished-saves/set-", EIO, 1);
                QB::exportAll(companyDB(), out.path(), std::nullopt);
            });
            int sweeps = 1;
            while (killedAt(sweeps, out.path(), [] { SaveFile::removeLeftovers(false); })) ++sweeps;
            const QString held = holds(out.path());
            EXPECT_TRUE(held == "old" || held == "new")
                << what << " killed at step " << n << ", swept after "
                << sweeps - 1 << " kills: " << held.toStdString();
            EXPECT_FALSE(QFileInfo::exists(notesFolder)) << n;
            if (phases.isEmpty() || phases.last() != held) phases << held;
        }
        EXPECT_EQ(phases, way == Failing ? QStringList({"old", "new", "old"}) : QStringList({"old", "new"})) << what;
    }
}

// A rename that fails while the note of the set cannot be changed to say that the set goes back:
// nothing goes back (a kill while it went back would leave the launch to finish a set half put
// back), the alert says so, and the next launch finishes the set.
TEST(ExchangeDisk, AnExportWhoseNoteCannotSayItGoesBackIsFinishedByTheLaunch) {
    const QStringList& names = QB::fileNames();
    QTemporaryDir fresh, out;
    ASSERT_EQ(QB::exportAll(companyDB(), fresh.path(), std::nullopt), "");
    for (const QString& n : names) writeFile(out.filePath(n), "old " + n.toUtf8());
    QString why;
    {
        DiskFault::Scope fault;
        DiskFault::failRename("/payments.csv");
        DiskFault::failRename("qr-unfinished-saves/set-", EIO, 1);
        why = QB::exportAll(companyDB(), out.path(), std::nullopt);
    }
    EXPECT_EQ(why, "The file \u201Cpayments.csv\u201D could not be saved in the folder \u201C" +
                       QDir::toNativeSeparators(out.path()) + "\u201D (" + reason(EIO) + "). The earlier files were not "
                       "put back either: the disk did not take the note of it (" + reason(EIO) + "), without which an "
                       "end of the application while they went back could leave them half put back. The folder holds "
                       "some new files and some earlier ones until the application is started again, which then puts "
                       "the rest of the new files in place.");
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(readAll(out.filePath(names[i])), i < 4 ? readAll(fresh.filePath(names[i])) : "old " + names[i].toUtf8())
            << names[i].toStdString();
    const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, "An interrupted export was finished");
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), sorted);
    for (const QString& n : names) EXPECT_EQ(readAll(out.filePath(n)), readAll(fresh.filePath(n))) << n.toStdString();
}

// A CSV folder into which nothing could be written is not left behind empty.
TEST(ExchangeDisk, ACSVFolderWithNothingWrittenGoesAgain) {
    QTemporaryDir out;
    const QString folder = out.filePath("Acme export 2026-05-04");
    QStringList said;
    {
        DiskFault::Scope fault;
        DiskFault::fill(0);
        said = Backup::writeCompanyCSV(companyDB(), folder);
    }
    EXPECT_FALSE(said.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder)) << said.join("; ").toStdString();
    // A folder that cannot be made is said once, as such.
    writeFile(out.filePath("in the way"), "mine");
    EXPECT_EQ(Backup::writeCompanyCSV(companyDB(), out.filePath("in the way/export")),
              QStringList{"The folder \u201Cexport\u201D could not be made in the folder \u201C" + out.filePath("in the way") +
                          "\u201D (" + reason(ENOTDIR) + ")."});
}

TEST(ExchangeDisk, AnExportsNewFolderIsInItsParentOnTheDisk) {
    QTemporaryDir out;
    const QString chosen = QFileInfo(out.path()).canonicalFilePath();
    const QString folder = chosen + "/Acme export 2026-05-04";
    DiskFault::Scope fault;
    DiskFault::record(true);
    ASSERT_TRUE(Backup::writeCompanyCSV(companyDB(), folder).isEmpty());
    DiskFault::record(false);
    const QStringList seen = DiskFault::calls();
    const qsizetype synced = seen.indexOf("sync " + chosen);
    qsizetype firstRename = -1;
    for (qsizetype i = 0; i < seen.size() && firstRename < 0; ++i)
        if (seen[i].startsWith("rename " + folder + "/")) firstRename = i;
    ASSERT_GE(firstRename, 0) << seen.join(", ").toStdString();
    EXPECT_TRUE(synced >= 0 && synced < firstRename) << seen.join(", ").toStdString();
}

}  // namespace
