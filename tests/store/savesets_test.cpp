// Sets of files saved together (SaveFile::commitTogether) whose note a launch settles: it touches a
// target only while it is still the set's own, whatever came to the folder between the kill and the
// launch, and a note that names files elsewhere touches nothing.
#include "diskfault.h"
#include "savefile_fixture.h"
#include "store/db.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace SaveFixture;

// A file put in place of one of the set's targets after the kill (a newer save there) stays byte for
// byte, whichever way the set goes and however far it had gone, also when it holds what the set
// found there or what it was to put there (a later export of the same books): it was written since.
// The set's other file is settled, its own leftovers go, and the notice names the file left. Where
// the folder then holds the set's new file beside an earlier one, the notice says it may mix two
// exports, which is which, and where the only copy of an earlier file is kept.
TEST(SaveFileSet, AFileSavedInATargetsPlaceSinceTheKillIsLeftAsItIs)
{
    struct Case {
        const char* what;
        bool hadFile;      // a.txt held a file before the set
        const char* call;  // the set killed just before its n-th such call in the folder
        int n;
        bool failing;      // b.txt's rename fails, and the set goes back
        const char* lookAlike;  // a newer a.txt that holds what the set knows a.txt by
        // With the look-alike: the file from the new export, the one from the earlier, and the
        // file whose earlier one is kept beside it ("" none); nullptr where nothing is mixed.
        const char* fromNew;
        const char* fromEarlier;
        const char* keptOf;
    };
    const Case cases[] = {
        {"finish, a.txt not yet in", true, "rename", 1, false, "old a", "b.txt", "a.txt", "b.txt"},
        {"finish, a.txt not yet in where there was no file", false, "rename", 1, false, "new a", nullptr, nullptr, nullptr},
        {"finish, a.txt in", true, "rename", 2, false, "new a", nullptr, nullptr, nullptr},
        {"undo, a.txt in where there was no file", false, "unlink", 1, true, "new a", "a.txt", "b.txt", ""},
        {"undo, a.txt in, its earlier file not yet back", true, "rename", 3, true, "new a", "a.txt", "b.txt", "a.txt"},
    };
    for (const Case& c : cases) for (const bool lookAlike : {false, true}) {
        const std::string what = std::string(c.what) + (lookAlike ? ", the newer file holding " + std::string(c.lookAlike) : "");
        const QByteArray newer = lookAlike ? QByteArray(c.lookAlike) : QByteArray("newer a");
        const bool mixed = lookAlike && c.fromNew;
        QTemporaryDir out;
        const QString folder = out.path();
        if (c.hadFile) writeOld(folder + "/a.txt", "old a");
        writeOld(folder + "/b.txt", "old b");
        killedSet(folder, {{"a.txt", "new a"}, {"b.txt", "new b"}}, c.call, c.n, c.failing ? "b.txt" : "");
        ::usleep(30000);  // a file's time moves on with the clock's tick
        save(folder + "/a.txt", newer);

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        QMap<QString, QByteArray> expected{{"a.txt", newer}, {"b.txt", c.failing ? "old b" : "new b"}};
        QString keptAs;
        if (mixed && *c.keptOf) {
            const QStringList hidden = QDir(folder).entryList({"." + QString(c.keptOf) + ".qr-save-??????"}, QDir::Files | QDir::Hidden);
            ASSERT_EQ(hidden.size(), 1) << what;
            keptAs = hidden.first();
            expected[keptAs] = "old " + QByteArray(c.keptOf).left(1);
        }
        EXPECT_EQ(held(folder), expected) << what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << what;
        ASSERT_EQ(told.size(), 1) << what;
        EXPECT_EQ(told[0].title, c.failing ? "An interrupted export was not undone" : "An interrupted export was not finished")
            << what;
        EXPECT_EQ(told[0].message,
                  "The application ended while it was putting the files of an export in place in the folder \u201C" +
                      QDir::toNativeSeparators(folder) + "\u201D. \u201Ca.txt\u201D changed since (a later export, or a copy of the "
                      "folder that did not keep its times, say), and was left as it is." +
                      (!mixed ? QString(" The other file is the ") + (c.failing ? "earlier one again." : "export's new one.")
                              : QString(" The folder may now mix two exports: \u201C%1\u201D is from the new export, \u201C%2\u201D "
                                        "from the earlier one.").arg(c.fromNew, c.fromEarlier) +
                                    (keptAs.isEmpty() ? QString() : QString(" The earlier \u201C%1\u201D is kept beside it as "
                                                                            "\u201C%2\u201D.").arg(c.keptOf, keptAs)) +
                                    " Export again to put one whole set there."))
            << what;
    }
}

// A set killed at one of its steps in a folder, then the folder copied away and back.
struct CopiedCase {
    const char* what;
    const char* call;  // the set killed just before its n-th such call in the folder
    int n;
    bool failing;      // c.txt's rename fails, and the set goes back
    const char* fresh;  // the files that hold the set's new bytes after the kill (the others the earlier ones)
};
const CopiedCase copiedCases[] = {
    {"the note written, no file in yet", "rename", 1, false, ""},
    {"a.txt in", "rename", 2, false, "a"},
    {"a.txt and b.txt in", "rename", 3, false, "ab"},
    {"every file in, the copies of the earlier ones not yet removed", "unlink", 1, false, "abc"},
    {"going back, a.txt not yet back", "rename", 4, true, "ab"},
};
const QMap<QString, QByteArray> copiedOldSet{{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "old c"}};
const QMap<QString, QByteArray> copiedNewSet{{"a.txt", "new a!"}, {"b.txt", "new b!"}, {"c.txt", "new c!"}};

// Writes the earlier set into `folder` with `write`, kills the new set as the case says, and copies
// the folder away and back file by file with `copy` (the originals kept until the copy is back: a
// file copied back after its original went can get the original's inode number again).
void killAndCopyAwayAndBack(const QString& folder, const CopiedCase& c,
                            void (*write)(const QString&, const QByteArray&),
                            bool (*copy)(const QString&, const QString&))
{
    QDir().mkpath(folder);
    for (auto it = copiedOldSet.cbegin(); it != copiedOldSet.cend(); ++it) write(folder + "/" + it.key(), it.value());
    killedSet(folder, copiedNewSet, c.call, c.n, c.failing ? "c.txt" : "");
    const QString away = QFileInfo(folder).absolutePath() + "/copied away";
    QDir().mkpath(away);
    for (const QString& f : entries(folder)) ASSERT_TRUE(copy(folder + "/" + f, away + "/" + f)) << c.what;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().rename(away, folder));
}

bool plainCopy(const QString& from, const QString& to) { return QFile::copy(from, to); }

// As a tar round trip keeps times: to the whole second.
bool copyToTheSecond(const QString& from, const QString& to)
{
    struct stat st;
    if (!copyKeepingTimes(from, to) || ::stat(QFile::encodeName(to).constData(), &st) != 0) return false;
    const timespec times[2] = {{st.st_atim.tv_sec, 0}, {st.st_mtim.tv_sec, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
}

// The folder of a killed set copied away and back (as "cp -a" or "rsync -a" does, or a removable
// disk mounted again under another device number): the same names, bytes and times, every file a
// new one. The launch knows the set's files again by their bytes and times, settles the set whole,
// leaves no hidden file and says what it did, whatever the moment of the kill.
TEST(SaveFileSet, AFolderCopiedAwayAndBackIsSettledWhole)
{
    for (const CopiedCase& c : copiedCases) {
        QTemporaryDir out;
        const QString folder = out.filePath("export");
        killAndCopyAwayAndBack(folder, c, writeFile, copyKeepingTimes);
        if (HasFatalFailure()) return;

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(folder), c.failing ? copiedOldSet : copiedNewSet) << c.what;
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

// The same folder copied away and back by a copy that does not keep times to the nanosecond ("cp -r"
// writes every file anew, a tar round trip keeps whole seconds): the targets are not known from
// files a later export put there, and stay as they are; the set's hidden files, under the names
// only it gives and holding its bytes, are its own still. Where the folder then holds some of the
// set's new files and some earlier ones, the notice says it may mix two exports, names which are
// which and asks for the export again, and the copy of each earlier file that is its only one
// stays, named; every other hidden file goes, with the note.
TEST(SaveFileSet, AFolderCopiedWithoutItsTimesIsToldByWhatItHolds)
{
    const struct {
        const char* how;
        void (*write)(const QString&, const QByteArray&);
        bool (*copy)(const QString&, const QString&);
    } copies[] = {{"cp -r", writeOld, plainCopy}, {"tar", writeFile, copyToTheSecond}};
    for (const auto& copy : copies) for (const CopiedCase& c : copiedCases) {
        const std::string what = std::string(copy.how) + ", " + c.what;
        QTemporaryDir out;
        const QString folder = out.filePath("export");
        killAndCopyAwayAndBack(folder, c, copy.write, copy.copy);
        if (HasFatalFailure()) return;
        QMap<QString, QByteArray> expected = held(folder);
        for (auto it = expected.begin(); it != expected.end();) it = it.key().startsWith('.') ? expected.erase(it) : ++it;
        QStringList fresh, earlier, keptAs;
        for (const QString& f : copiedOldSet.keys()) (QString(c.fresh).contains(f[0]) ? fresh : earlier) << "\u201C" + f + "\u201D";
        const bool mixed = !fresh.isEmpty() && !earlier.isEmpty();

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        if (mixed)
            for (const QString& f : fresh) {
                const QString name = f.mid(1, f.size() - 2);
                const QStringList hidden = QDir(folder).entryList({"." + name + ".qr-save-??????"}, QDir::Files | QDir::Hidden);
                ASSERT_EQ(hidden.size(), 1) << what;
                expected[hidden.first()] = copiedOldSet[name];
                keptAs << "\u201C" + hidden.first() + "\u201D";
            }
        EXPECT_EQ(held(folder), expected) << what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << what;
        ASSERT_EQ(told.size(), 1) << what;
        EXPECT_EQ(told[0].title, c.failing ? "An interrupted export was not undone" : "An interrupted export was not finished")
            << what;
        QString message = "The application ended while it was putting the files of an export in place in the folder \u201C" +
                          QDir::toNativeSeparators(folder) + "\u201D. \u201Ca.txt\u201D, \u201Cb.txt\u201D, \u201Cc.txt\u201D "
                          "changed since (a later export, or a copy of the folder that did not keep their times, say), and "
                          "were left as they are.";
        if (mixed)
            message += QString(" The folder may now mix two exports: %1 %2 from the new export, %3 from the earlier one.")
                           .arg(fresh.join(", "), fresh.size() == 1 ? "is" : "are", earlier.join(", ")) +
                       (fresh.size() == 1 ? QString(" The earlier %1 is kept beside it as %2.")
                                          : QString(" The earlier %1 are kept beside them as %2, in that order."))
                           .arg(fresh.join(", "), keptAs.join(", ")) +
                       " Export again to put one whole set there.";
        EXPECT_EQ(told[0].message, message) << what;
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

// A set's note refused whole (a link to a pipe, a pipe, cut short, a folder or a link to one) after
// a kill half way through six files touches nothing, and no single save's note touches a file of
// the set then either: the new files not yet in place and the copies of the earlier files stay
// beside the targets. The user is told so of that folder, once: a later launch finds nothing to
// settle and says nothing.
TEST(SaveFileSet, ARefusedNoteLeavesItsSetAsItIs)
{
    enum class Spoilt { linkToPipe, pipe, cutShort, folder, linkToFolder };
    const std::pair<Spoilt, const char*> cases[] = {
        {Spoilt::linkToPipe, "a link to a pipe"}, {Spoilt::pipe, "a pipe"}, {Spoilt::cutShort, "cut short"},
        {Spoilt::folder, "a folder"}, {Spoilt::linkToFolder, "a link to a folder"}};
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
        } else if (spoilt == Spoilt::folder || spoilt == Spoilt::linkToFolder) {
            ASSERT_TRUE(QFile::remove(note)) << what;
            ASSERT_TRUE(QDir().mkpath(spoilt == Spoilt::folder ? note : out.filePath("a folder"))) << what;
            if (spoilt == Spoilt::linkToFolder) {
                ASSERT_TRUE(QFile::link(out.filePath("a folder"), note)) << what;
            }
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

// The folder "export" in `out`, holding a.txt and b.txt written an hour ago, and a set of `newSet`
// into it killed just before its n-th `call` there (by default: a.txt in place, b.txt not yet).
QString killedExport(const QTemporaryDir& out, const QMap<QString, QByteArray>& newSet = {{"a.txt", "new a"}, {"b.txt", "new b"}},
                     const char* call = "rename", int n = 2)
{
    const QString folder = out.filePath("export");
    QDir().mkpath(folder);
    writeOld(folder + "/a.txt", "old a");
    writeOld(folder + "/b.txt", "old b");
    killedSet(folder, newSet, call, n);
    return folder;
}

const QString kEnded = "The application ended while it was putting the files of an export in place in the folder \u201C";

// A set killed while its files went in place, then a launch while its folder is not there (a disk
// not plugged in): the launch says which folder the set waits for. The folder back, a later set
// into it settles the waiting one before it begins, so that nothing of the earlier set can go over
// the later one's files, also where the later one holds what the folder held before the earlier
// one (the books changed and changed back since), and also when the later one is killed in its turn.
TEST(SaveFileSet, ALaterSetIntoAWaitingSetsFolderSettlesItFirst)
{
    for (const bool laterKilled : {false, true}) {
        QTemporaryDir out;
        const QString folder = killedExport(out, {{"a.txt", "earlier a"}, {"b.txt", "earlier b"}});
        const QStringList earlier = setNotes();
        ASSERT_EQ(earlier.size(), 1);
        ASSERT_TRUE(QDir().rename(folder, folder + " unplugged"));
        const QList<SaveFile::Settled> waiting = SaveFile::removeLeftovers(false);
        ASSERT_EQ(waiting.size(), 1);
        EXPECT_FALSE(waiting[0].warning);
        EXPECT_EQ(waiting[0].title, "An interrupted export waits for its folder");
        EXPECT_EQ(waiting[0].message,
                  kEnded + QDir::toNativeSeparators(folder) + "\u201D. That folder is not there now (on a disk that is "
                      "not plugged in, say), so some of its files may be new and some earlier ones. The export is "
                      "settled at the first launch that finds the folder.");
        EXPECT_EQ(waiting[0].waitingNote, notesFolder() + "/" + earlier.first());
        EXPECT_EQ(setNotes(), earlier) << "it waits for its folder";
        ASSERT_TRUE(QDir().rename(folder + " unplugged", folder));

        const QMap<QString, QByteArray> later{{"a.txt", "later a"}, {"b.txt", "old b"}};
        if (laterKilled) {
            killedSet(folder, later, "rename", 2);
        } else {
            ASSERT_EQ(commitSet(folder, later), QString());
            EXPECT_EQ(held(folder), later);
            EXPECT_FALSE(QFileInfo::exists(notesFolder())) << "the waiting set was settled first";
        }
        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(folder), later) << laterKilled;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << laterKilled;
        ASSERT_EQ(told.size(), laterKilled ? 1 : 0) << laterKilled;
        if (laterKilled) {
            EXPECT_EQ(told[0].title, "An interrupted export was finished");
        }
    }
}

// The user stops waiting for the folder of a set (deleted or renamed for good): its note goes,
// nothing of the set is touched, and no later launch tells of it again, also once a folder of that
// name is there again. Nothing but a set's note goes that way.
TEST(SaveFileSet, ASetWhoseFolderIsNoLongerWaitedForIsLeftAsItIs)
{
    QTemporaryDir out;
    const QString folder = killedExport(out);
    const QMap<QString, QByteArray> killed = held(folder);
    ASSERT_TRUE(QDir().rename(folder, folder + " renamed"));
    const QList<SaveFile::Settled> waiting = SaveFile::removeLeftovers(false);
    ASSERT_EQ(waiting.size(), 1);
    ASSERT_FALSE(waiting[0].waitingNote.isEmpty());
    EXPECT_NE(SaveFile::stopWaiting(out.filePath("export renamed/a.txt")), QString());
    EXPECT_EQ(SaveFile::stopWaiting(waiting[0].waitingNote), QString());
    EXPECT_FALSE(QFileInfo::exists(notesFolder()));
    EXPECT_TRUE(SaveFile::removeLeftovers(false).isEmpty());
    ASSERT_TRUE(QDir().rename(folder + " renamed", folder));
    EXPECT_TRUE(SaveFile::removeLeftovers(false).isEmpty());
    EXPECT_EQ(held(folder), killed);
}

// A moment of a set's kill: just before its n-th such call in the folder.
struct KillMoment {
    const char* what;
    const char* call;
    int n;
};

// A set going back after a failed rename, killed on the way, where one file was to stay as it was
// (the new one holds what the earlier one held): its copy is a second link to the target itself.
// The launch puts the set back whole and leaves no hidden copy, whatever the moment of the kill.
TEST(SaveFileSet, AFileThatWasToStayAsItWasLeavesNoCopyWhenTheSetGoesBack)
{
    const KillMoment cases[] = {
        {"a.txt not yet back", "rename", 3},
        {"every file back, the copies not yet removed", "unlink", 1},
        {"the copy of c.txt not yet removed", "unlink", 2},
    };
    const QMap<QString, QByteArray> oldSet{{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "same c"}};
    for (const KillMoment& c : cases) {
        QTemporaryDir out;
        const QString folder = out.filePath("export");
        QDir().mkpath(folder);
        for (auto it = oldSet.cbegin(); it != oldSet.cend(); ++it) writeOld(folder + "/" + it.key(), it.value());
        // a.txt goes in, b.txt's rename fails, and the set goes back.
        killedSet(folder, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "same c"}}, c.call, c.n, "b.txt");

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(folder), oldSet) << c.what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << c.what;
        ASSERT_EQ(told.size(), 1) << c.what;
        EXPECT_EQ(told[0].title, "An interrupted export was undone") << c.what;
    }
}

// A set into a folder that held none of its files (a first export), or only some of them, going back
// after a failed rename and killed on its first step back: the launch removes the new files that had
// no earlier one and says so, never that earlier files are back where there were none.
TEST(SaveFileSet, ASetGoingBackWhereThereWereNoEarlierFilesSaysSo)
{
    const struct {
        const char* what;
        bool hadB;  // b.txt held a file before the set
        const char* said;
    } cases[] = {
        {"into an empty folder", false, " None of its files was in the folder before the export, and none is there now."},
        {"into a folder holding b.txt", true, " The earlier files are all back in place; \u201Ca.txt\u201D, \u201Cc.txt\u201D "
                                              "were not there before the export, and are not there now."},
    };
    for (const auto& c : cases) {
        QTemporaryDir out;
        const QString folder = out.filePath("export");
        QDir().mkpath(folder);
        if (c.hadB) writeOld(folder + "/b.txt", "old b");
        // a.txt and b.txt go in, c.txt's rename fails, and the set goes back: a.txt not yet removed.
        killedSet(folder, copiedNewSet, "unlink", 1, "c.txt");

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        const QMap<QString, QByteArray> expected = c.hadB ? QMap<QString, QByteArray>{{"b.txt", "old b"}} : QMap<QString, QByteArray>();
        EXPECT_EQ(held(folder), expected) << c.what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << c.what;
        ASSERT_EQ(told.size(), 1) << c.what;
        EXPECT_EQ(told[0].title, "An interrupted export was undone") << c.what;
        EXPECT_EQ(told[0].message, kEnded + QDir::toNativeSeparators(folder) + "\u201D." + c.said) << c.what;
    }
}

// A note whose name holds an order beyond any that a next set could follow (the greatest nineteen
// digits say) was written by no save: it is refused whole, its files left as they are. A set noted
// after it takes an order that a launch reads, and is settled whole.
TEST(SaveFileSet, ANoteOfAnOrderNoSetCanFollowIsRefusedWhole)
{
    // The greatest order nineteen digits say; the name an earlier version gave the set after it
    // (its order overflowed); more digits than an order has.
    const QString names[] = {"set-9223372036854775807-", "set--9223372036854775808-",
                             "set-00000000000000000000000001-"};
    for (const QString& name : names) {
        QTemporaryDir out;
        const QString foreign = killedExport(out);
        const QMap<QString, QByteArray> killed = held(foreign);
        const QStringList notes = setNotes();
        ASSERT_EQ(notes.size(), 1);
        ASSERT_TRUE(QDir(notesFolder()).rename(notes.first(), name + notes.first().right(6)));
        const QString folder = out.filePath("next");
        QDir().mkpath(folder);
        writeOld(folder + "/a.txt", "old a");
        writeOld(folder + "/b.txt", "old b");
        const QMap<QString, QByteArray> next{{"a.txt", "next a"}, {"b.txt", "next b"}};
        killedSet(folder, next, "rename", 2);  // a.txt in, b.txt not yet

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(foreign), killed) << qPrintable(name);  // the hidden copies of the earlier files too
        EXPECT_EQ(held(folder), next) << qPrintable(name);
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << qPrintable(name);
        ASSERT_EQ(told.size(), 2) << qPrintable(name);
        EXPECT_EQ(told[0].title, "An interrupted export was finished") << qPrintable(name);
        EXPECT_EQ(told[1].title, "An interrupted export was left as it was") << qPrintable(name);
        EXPECT_TRUE(told[1].message.contains(QDir::toNativeSeparators(foreign))) << qPrintable(told[1].message);
    }
}

// A note that holds the last order a set can take (only a note no save wrote can) leaves no order
// for the next set: that export is refused with the note named, never as notes that cannot be read,
// and the note is settled as any other.
TEST(SaveFileSet, ANoteOfTheLastOrderIsNamedWhenNoSetCanFollowIt)
{
    QTemporaryDir out;
    const QString folder = killedExport(out);
    const QStringList notes = setNotes();
    ASSERT_EQ(notes.size(), 1);
    const QString last = "set-0999999999999999999-" + notes.first().right(6);
    ASSERT_TRUE(QDir(notesFolder()).rename(notes.first(), last));
    const QString other = out.filePath("other");
    QDir().mkpath(other);
    EXPECT_EQ(commitSet(other, {{"x.txt", "x"}}),
              "the note of an interrupted export \u201C" + QDir::toNativeSeparators(notesFolder() + "/" + last) +
                  "\u201D holds the last order a set can take, and no new export can be noted after it");
    EXPECT_TRUE(entries(other).isEmpty());

    const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
    EXPECT_FALSE(QFileInfo::exists(notesFolder()));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, "An interrupted export was finished");
}

// A launch that can put files in place but cannot remove the hidden copies beside them (the disk
// mounted read-only at that moment) keeps the set's note and says it tries again; it never says the
// export was finished while the copies stay. The next launch finishes it and leaves nothing hidden.
TEST(SaveFileSet, HiddenCopiesThatCannotBeRemovedKeepTheirNote)
{
    const KillMoment cases[] = {
        {"every file in, the copies not yet removed", "unlink", 1},
        {"a.txt in", "rename", 2},
    };
    const QMap<QString, QByteArray> newSet{{"a.txt", "new a"}, {"b.txt", "new b"}};
    for (const KillMoment& c : cases) {
        QTemporaryDir out;
        const QString folder = killedExport(out, newSet, c.call, c.n);
        const QStringList notes = setNotes();
        QList<SaveFile::Settled> told;
        {
            DiskFault::Scope fault;
            DiskFault::failUnlink(".qr-save-", EROFS);
            told = SaveFile::removeLeftovers(false);
        }
        ASSERT_EQ(told.size(), 1) << c.what;
        EXPECT_TRUE(told[0].warning) << c.what;
        EXPECT_EQ(told[0].title, "An interrupted export could not be finished") << c.what;
        EXPECT_EQ(told[0].message, kEnded + QDir::toNativeSeparators(folder) + "\u201D. Its files are in place, but "
                                       "the hidden copies beside them could not be removed now (" +
                                       systemReason(EROFS) + "). This is tried again at the next launch.")
            << c.what;
        EXPECT_EQ(setNotes(), notes) << c.what;
        EXPECT_EQ(entries(folder).size(), 4) << c.what;  // the new files, and the copies of the earlier ones

        told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(folder), newSet) << c.what;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << c.what;
        ASSERT_EQ(told.size(), 1) << c.what;
        EXPECT_EQ(told[0].title, "An interrupted export was finished") << c.what;
    }
}

// Two sets into one folder, both killed, the note of the earlier one unreadable while the later one
// was noted (a disk error): the later one is noted after it all the same, since a note's order is
// in its name. Once both can be read, the launch settles the later one first, whichever note is
// listed first, and the folder holds the later set whole.
TEST(SaveFileSet, ALaterSetIsNotedAfterAnEarlierNoteThatCannotBeRead)
{
    for (const bool earlierListedFirst : {true, false}) {
        QTemporaryDir out;
        const QString folder = out.filePath("export");
        QDir().mkpath(folder);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) writeOld(folder + "/" + name, QByteArray("old ") + name);
        const QMap<QString, QByteArray> earlierSet{{"a.txt", "B a"}, {"b.txt", "B b"}, {"c.txt", "B c"}};
        const QMap<QString, QByteArray> laterSet{{"a.txt", "C a"}, {"b.txt", "C b"}, {"c.txt", "C c"}};
        killedSet(folder, earlierSet, "rename", 2);  // a.txt in
        const QStringList earlier = setNotes();
        ASSERT_EQ(earlier.size(), 1);
        {
            DiskFault::Scope fault;
            DiskFault::failRead(notesFolder() + "/" + earlier.first());
            killedSet(folder, laterSet, "rename", 3);  // a.txt and b.txt in
        }
        QStringList later = setNotes();
        later.removeOne(earlier.first());
        ASSERT_EQ(later.size(), 1);
        // Listed in the order of these names (which carry no order: each note's own tells it).
        QDir notes(notesFolder());
        ASSERT_TRUE(notes.rename(earlier.first(), earlierListedFirst ? "set-AAAAAA" : "set-zzzzzz"));
        ASSERT_TRUE(notes.rename(later.first(), earlierListedFirst ? "set-zzzzzz" : "set-AAAAAA"));

        const QList<SaveFile::Settled> told = SaveFile::removeLeftovers(false);
        EXPECT_EQ(held(folder), laterSet) << earlierListedFirst;
        EXPECT_FALSE(QFileInfo::exists(notesFolder())) << earlierListedFirst;
        ASSERT_EQ(told.size(), 2) << earlierListedFirst;
        EXPECT_EQ(told[0].title, "An interrupted export was finished") << earlierListedFirst;
        EXPECT_EQ(told[1].title, "An interrupted export was not finished") << earlierListedFirst;
    }
}

// A notes' folder that cannot be read now is not an empty one: the launch says so and leaves
// everything to a later launch, and no set is put in place meanwhile (its order after the notes
// there cannot be known).
TEST(SaveFileSet, ANotesFolderThatCannotBeReadIsTold)
{
    QTemporaryDir out;
    const QString folder = killedExport(out);
    const QMap<QString, QByteArray> killed = held(folder);
    const QStringList notes = setNotes();
    QList<SaveFile::Settled> told;
    {
        DiskFault::Scope fault;
        DiskFault::failList("qr-unfinished-saves", EACCES);
        told = SaveFile::removeLeftovers(false);
        const QString other = out.filePath("other");
        QDir().mkpath(other);
        EXPECT_EQ(commitSet(other, {{"x.txt", "x"}}),
                  "the notes of interrupted saves cannot be read (" + systemReason(EACCES) + ")");
        EXPECT_TRUE(entries(other).isEmpty());
    }
    EXPECT_EQ(held(folder), killed);
    EXPECT_EQ(setNotes(), notes);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].warning);
    EXPECT_EQ(told[0].title, "Interrupted saves could not be settled");
    EXPECT_EQ(told[0].message,
              "The folder where the application notes the saves under way cannot be read now (" +
                  systemReason(EACCES) + "): \u201C" + QDir::toNativeSeparators(notesFolder()) + "\u201D. Files that "
                  "an export or a save was writing when the application ended may be left as they were, some of them "
                  "new and some earlier ones, with hidden temporary files beside them. This is tried again at the "
                  "next launch.");

    told = SaveFile::removeLeftovers(false);
    EXPECT_EQ(held(folder), (QMap<QString, QByteArray>{{"a.txt", "new a"}, {"b.txt", "new b"}}));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, "An interrupted export was finished");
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
