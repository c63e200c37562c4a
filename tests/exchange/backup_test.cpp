// Backup and restore on the live store of this run: the archive's layout as the zip tools see it,
// a round trip over a database with write-ahead side files, one crafted archive per refusal (each
// leaving the data folder byte for byte as it was), a restore whose last move fails, and backups
// that cannot be written.
#include "diskfault.h"
#include "exchange/backup.h"
#include "exchange/restoreswap.h"
#include "exchange_fixture.h"

#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "output/docbody.h"
#include "store/db.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <zip.h>

namespace {

struct Alert {
    QString title, message;
};
QList<Alert> backupAlerts;
void keepBackupAlert(const QString& title, const QString& message) {
    backupAlerts.append({title, message});
}

// Every file under a folder, by relative path, with its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = it.filePath().mid(folder.size() + 1);
        QFile f(it.filePath());
        out.insert(rel, it.fileInfo().isDir() ? QByteArray("<dir>") : (f.open(QIODevice::ReadOnly) ? f.readAll() : "?"));
    }
    return out;
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An entry of a crafted archive: its name, its bytes and the Unix file type it claims (0: none).
struct Entry {
    QByteArray name;
    QByteArray bytes;
    mode_t type = S_IFREG;
};

void makeZip(const QString& path, const QList<Entry>& entries) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const Entry& e : entries) {
        // libzip frees a buffer it was given only when it holds bytes: an empty entry gives none.
        char* copy = nullptr;
        if (!e.bytes.isEmpty()) {
            copy = static_cast<char*>(malloc(size_t(e.bytes.size())));
            memcpy(copy, e.bytes.constData(), size_t(e.bytes.size()));
        }
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(e.bytes.size()), 1);
        const zip_int64_t i = zip_file_add(z, e.name.constData(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(i, 0) << e.name.constData();
        zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.type | 0644) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// The log with `count` more frames sealed as the database seals them (its salts, the checksum
// running on from the last frame) but none of them a commit: the frames of a transaction that
// never committed, which the database does not use. With `commitLast` the last one commits them.
QByteArray withUncommittedFrames(QByteArray log, int count, bool commitLast = false) {
    const auto word = [](const char* p, bool big) {
        const auto* u = reinterpret_cast<const uchar*>(p);
        return big ? quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3]
                   : quint32(u[3]) << 24 | quint32(u[2]) << 16 | quint32(u[1]) << 8 | u[0];
    };
    const auto putBE = [](char* p, quint32 v) {
        for (int i = 0; i < 4; ++i) p[i] = char(v >> (24 - 8 * i));
    };
    const bool big = word(log.constData(), true) & 1;
    const quint32 pageSize = word(log.constData() + 8, true);
    const qsizetype frameSize = 24 + qsizetype(pageSize);
    // The running checksum: the last frame's, or the header's when there is none.
    const qsizetype sumAt = log.size() > 32 ? log.size() - frameSize + 16 : 24;
    quint32 s1 = word(log.constData() + sumAt, true), s2 = word(log.constData() + sumAt + 4, true);
    const auto run = [&](const char* p, qsizetype size) {
        for (qsizetype i = 0; i < size; i += 8) {
            s1 += word(p + i, big) + s2;
            s2 += word(p + i + 4, big) + s1;
        }
    };
    for (int k = 0; k < count; ++k) {
        QByteArray frame(frameSize, 'u');
        putBE(frame.data(), 1);      // the page
        putBE(frame.data() + 4, commitLast && k == count - 1 ? 1 : 0);  // a commit only when asked
        frame.replace(8, 8, log.mid(16, 8));  // the header's salts
        run(frame.constData(), 8);
        run(frame.constData() + 24, pageSize);
        putBE(frame.data() + 16, s1);
        putBE(frame.data() + 20, s2);
        log += frame;
    }
    return log;
}

// The ways a user or the system stops a road, as they reach its window; what the road says
// stopped it ("The %1 was …."), and what came too late ("… when %1: …"); the quits that follow.
struct StopWay {
    const char* way;
    std::function<void(QDialog*)> stop;
    QString stopped;
    QString late;
    int quits;
};
QList<StopWay> stopWays() {
    return {
        {"Cancel", [](QDialog* w) { w->reject(); }, "The %1 was cancelled.", "it was cancelled", 0},
        {"Ctrl+Q",
         [](QDialog* w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Q, Qt::ControlModifier); },
         "The %1 was stopped because the application is quitting.", "the application is quitting", 1},
        {"the session's end",
         [](QDialog*) { QWindowSystemInterface::handleApplicationTermination<QWindowSystemInterface::SynchronousDelivery>(); },
         "The %1 was stopped because the session is ending.", "the session is ending", 1},
    };
}

class BackupRestore : public ::testing::Test {
protected:
    void SetUp() override {
        backupAlerts.clear();
        TnAlert::setPresenter(keepBackupAlert);
        db();  // the live store is open, with its side files
        data = DB::appFolder();
        parent = QFileInfo(data).absolutePath();
        if (db().companyID().isEmpty()) db().createCompany("Before & After", "Pat", "CO");
        writeBytes(db().fileURL("photo.jpg"), QByteArray(5000, 'j'));
        writeBytes(data + "/Logo/logo.png", "png bytes");
        writeBytes(data + "/quarrow.lock", "4242\nquarrow\nhost\n");  // a running copy's lock
    }
    // A restore that went through closed the store and ends the application, whose next launch reads
    // the data restored; the run goes on here with the records in memory instead. The data the restore
    // set aside holds them: it goes back, and the store opens it again, so the next test finds the
    // store and its folder as they were before the restore.
    void TearDown() override {
        TnAlert::setPresenter(nullptr);
        if (db().writing()) return;
        const QStringList aside = QDir(parent).entryList({"Quarrow Zuz (before restore *)"}, QDir::Dirs, QDir::Name);
        if (!aside.isEmpty()) {
            EXPECT_TRUE(QDir(data).removeRecursively());
            EXPECT_TRUE(QDir().rename(parent + "/" + aside.last(), data));
        }
        db().reopen();
        EXPECT_TRUE(db().writing());
    }

    static DB& db() { return DB::shared(); }

    // A valid data file of our own, with one record, as bytes.
    static QByteArray storeFile() {
        QTemporaryDir d;
        {
            DB other(d.filePath("quarrow.sqlite"));
            other.add("contact", "", "", {{"name", "Restored"}}, QString("C1"));
            other.checkpointAndClose();
        }
        return readBytes(d.filePath("quarrow.sqlite"));
    }

    // A store and its log as a running copy leaves them: a record in the file ("In the file"),
    // another only in the log ("In the log").
    static std::pair<QByteArray, QByteArray> liveStore() {
        QTemporaryDir live;
        const QString path = live.filePath("quarrow.sqlite");
        {
            DB first(path);
            first.add("contact", "", "", {{"name", "In the file"}}, QString("C1"));
            first.checkpointAndClose();
        }
        DB second(path);
        second.add("contact", "", "", {{"name", "In the log"}}, QString("C2"));
        second.waitForWrites();
        return {readBytes(path), readBytes(path + "-wal")};
    }

    // Runs File > Restore with the archive; the answers record what the user saw.
    void restoreFrom(const QString& archive, TnSystem::ScopedAnswers& a, qint64 seconds = 1767225600) {
        a->confirm = [](const TnSystem::Confirmation&) { return true; };
        a->openFile = [archive](const QString&, const QString&) { return archive; };
        a->now = [seconds] { return QDateTime::fromSecsSinceEpoch(seconds); };
        Backup::restore();
    }

    QStringList leftovers() const {
        return QDir(parent).entryList({"qr-restore-*"}, QDir::AllEntries | QDir::Hidden);
    }

    QTemporaryDir out;
    QString data, parent;
};

TEST_F(BackupRestore, RoundTripOverALiveDatabase) {
    const Rec kept = db().add("contact", "", "", {{"name", "In the backup"}});
    ASSERT_TRUE(QFile::exists(data + "/quarrow.sqlite-wal"));

    // Modes on this disk that are not to be handed on.
    QFile(data + "/Logo").setPermissions(QFileDevice::Permissions(0x7777));
    QFile(data + "/Logo/logo.png").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString archive = out.filePath("chosen.zip");
    {
        TnSystem::ScopedAnswers a;
        a->saveFile = [&](const QString&, const QString&, const QString&) { return archive; };
        Backup::backupAll();
        ASSERT_EQ(a->savePanels.size(), 1);
        EXPECT_EQ(a->savePanels[0], "Quarrow Zuz Backup " + DateFmt::iso(TnSystem::today()) + ".zip");
        EXPECT_EQ(a->shownInFileManager, QStringList{archive});
    }
    ASSERT_TRUE(backupAlerts.isEmpty()) << backupAlerts.first().message.toStdString();

    // The zip tools agree: one top folder with the data file, stored files and logos.
    EXPECT_TRUE(ExchangeTest::run("unzip", {"-t", "-q", archive}).contains("No errors detected"));
    const QString listing = ExchangeTest::run("unzip", {"-Z1", archive});
    QStringList names = listing.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(names.first(), "Quarrow Zuz/");
    for (const QString& n : names) EXPECT_TRUE(n.startsWith("Quarrow Zuz/")) << n.toStdString();
    EXPECT_TRUE(names.contains("Quarrow Zuz/quarrow.sqlite"));
    EXPECT_TRUE(names.contains("Quarrow Zuz/Logo/logo.png"));
    EXPECT_FALSE(names.contains("Quarrow Zuz/quarrow.lock")) << "the lock stays with the running copy";
    EXPECT_TRUE(names.contains("Quarrow Zuz/files/" + db().companyID() + "/photo.jpg"));
    // Folders readable by all and written by their owner, files the same.
    const QStringList modes = ExchangeTest::run("unzip", {"-Z", archive}).split('\n');
    int entries = 0;
    for (const QString& line : modes) {
        if (!line.contains(" unx ")) continue;
        ++entries;
        EXPECT_TRUE(line.startsWith(line.endsWith('/') ? "drwxr-xr-x " : "-rw-r--r-- ")) << line.toStdString();
    }
    EXPECT_EQ(entries, names.size());
    // The photo is stored as it is, the data file deflated.
    const QString verbose = ExchangeTest::run("unzip", {"-v", archive});
    for (const QString& line : verbose.split('\n'))
        if (line.endsWith("photo.jpg")) {
            EXPECT_TRUE(line.contains("Stored")) << line.toStdString();
        }

    // Changes after the backup are what the restore sets aside.
    const Rec later = db().add("contact", "", "", {{"name", "After the backup"}});
    {
        TnSystem::ScopedAnswers a;
        restoreFrom(archive, a);
        ASSERT_TRUE(backupAlerts.isEmpty()) << backupAlerts.first().message.toStdString();
        ASSERT_EQ(a->confirmations.size(), 1);
        const TnSystem::Confirmation& c = a->confirmations[0];
        EXPECT_EQ(c.title, "Restore from a backup?");
        EXPECT_EQ(c.message, "This replaces ALL companies and data on this computer with the backup. The app quits "
                             "when it's done; open it again.");
        EXPECT_EQ(c.accept, "Choose Backup…");
        EXPECT_EQ(c.cancel, "Cancel");
        EXPECT_TRUE(c.acceptIsDefault);
        EXPECT_EQ(a->quits, 1);
    }
    EXPECT_TRUE(leftovers().isEmpty());
    const QString aside = parent + "/Quarrow Zuz (before restore 1767225600)";
    ASSERT_TRUE(QFileInfo(aside).isDir());
    // The running copy's lock went with the data, not with the folder set aside.
    EXPECT_EQ(readBytes(data + "/quarrow.lock"), "4242\nquarrow\nhost\n");
    EXPECT_FALSE(QFile::exists(aside + "/quarrow.lock"));

    // The next launch opens the restored data.
    DB restored(data + "/quarrow.sqlite");
    EXPECT_TRUE(restored.get(kept.id));
    EXPECT_FALSE(restored.get(later.id));
    EXPECT_EQ(readBytes(data + "/Logo/logo.png"), "png bytes");
    DB previous(aside + "/quarrow.sqlite");
    EXPECT_TRUE(previous.get(later.id)) << "the data set aside holds the last change";
}

TEST_F(BackupRestore, CraftedArchivesAreRefusedAndChangeNothing) {
    const QByteArray store = storeFile();
    const QString evil = QFileInfo(parent).absolutePath() + "/evil.txt";
    const QString absolute = out.filePath("absolute-evil.txt");
    // What the alert says is wrong: that there is no data of ours when the archive holds no data
    // file under the data folder's name, else what is wrong with it.
    const QString noData = "That file doesn't contain Quarrow Zuz data.";
    const QString unsafe = "The backup holds \u201C%1\u201D, a name that reaches outside the folder it is unpacked into. "
                           "Nothing was changed.";
    const QString notPlain = "The backup holds \u201C%1\u201D as a link or a device; a backup holds only files and "
                             "folders. Nothing was changed.";
    struct Case {
        const char* what;
        QList<Entry> entries;
        QString message;
    };
    const QList<Case> cases{
        {"zip slip", {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz/../../evil.txt", "x"}},
         unsafe.arg("Quarrow Zuz/../../evil.txt")},
        {"absolute path", {{"Quarrow Zuz/quarrow.sqlite", store}, {absolute.toUtf8(), "x"}}, unsafe.arg(absolute)},
        {"backslash", {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz\\..\\..\\evil.txt", "x"}},
         unsafe.arg("Quarrow Zuz\\..\\..\\evil.txt")},
        {"symbolic link", {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz/files", "/etc", S_IFLNK}},
         notPlain.arg("Quarrow Zuz/files")},
        {"device", {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz/tty", "", S_IFCHR}}, notPlain.arg("Quarrow Zuz/tty")},
        {"no top folder", {{"quarrow.sqlite", store}, {"files/a.txt", "x"}}, noData},
        {"other top folder", {{"Other App/quarrow.sqlite", store}}, noData},
        {"second top entry", {{"Quarrow Zuz/quarrow.sqlite", store}, {"evil.txt", "x"}},
         "The backup holds \u201Cevil.txt\u201D beside the folder \u201CQuarrow Zuz\u201D; a backup holds that "
         "folder alone. Nothing was changed."},
        {"not a database", {{"Quarrow Zuz/quarrow.sqlite", "SQLite format 3 but not really"}}, noData},
        {"no database", {{"Quarrow Zuz/files/a.txt", "x"}}, noData},
    };
    auto check = [&](const QString& what, const QString& archive, const QString& message = {}) {
        const auto before = snapshot(data);
        backupAlerts.clear();
        TnSystem::ScopedAnswers a;
        restoreFrom(archive, a);
        ASSERT_EQ(backupAlerts.size(), 1) << what.toStdString();
        EXPECT_EQ(backupAlerts[0].title, "Not a Quarrow Zuz backup") << what.toStdString();
        EXPECT_EQ(backupAlerts[0].message, message.isEmpty() ? noData : message) << what.toStdString();
        EXPECT_EQ(a->quits, 0);
        EXPECT_TRUE(snapshot(data) == before) << what.toStdString();
        EXPECT_FALSE(QFile::exists(evil)) << what.toStdString();
        EXPECT_FALSE(QFile::exists(absolute)) << what.toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << what.toStdString();
    };
    for (const Case& c : cases) {
        const QString archive = out.filePath(QString(c.what) + ".zip");
        makeZip(archive, c.entries);
        check(c.what, archive, c.message);
    }

    // Not a zip at all, a truncated one, and one that unpacks beyond the limit.
    const QString junk = out.filePath("junk.zip");
    writeBytes(junk, QByteArray(4000, 'z'));
    check("not a zip", junk);
    const QString good = out.filePath("good.zip");
    makeZip(good, {{"Quarrow Zuz/quarrow.sqlite", store}});
    const QString cut = out.filePath("cut.zip");
    writeBytes(cut, readBytes(good).left(readBytes(good).size() / 2));
    check("truncated", cut);
    // A name holding a zero byte, in the local header and the directory alike (libzip reads it as
    // "a b").
    const QString zero = out.filePath("zero.zip");
    makeZip(zero, {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz/a@b", "x"}});
    writeBytes(zero, readBytes(zero).replace(QByteArray("Quarrow Zuz/a@b"), QByteArray("Quarrow Zuz/a\0b", 15)));
    check("zero byte in a name", zero,
          "The backup holds a name with a zero byte in it, which no file name holds. Nothing was changed.");
    // The metadata folder that archives made elsewhere carry, and a lock file, are passed over.
    const QString mac = out.filePath("mac.zip");
    makeZip(mac, {{"__MACOSX/Quarrow Zuz/._quarrow.sqlite", "meta"},
                  {"Quarrow Zuz/quarrow.sqlite", store},
                  {"Quarrow Zuz/quarrow.lock", "1\nquarrow\nelsewhere\n"}});
    QTemporaryDir into;
    EXPECT_EQ(Backup::unpack(mac, into.path(), "Quarrow Zuz"), Backup::Unpack::ok);
    EXPECT_EQ(QDir(into.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Quarrow Zuz"});
    EXPECT_EQ(readBytes(into.filePath("Quarrow Zuz/quarrow.sqlite")), store);
    EXPECT_FALSE(QFile::exists(into.filePath("Quarrow Zuz/quarrow.lock"))) << "another computer's lock";

    // The database comes out first and is checked before anything else is unpacked: an archive
    // with a false database and a large honest entry before it stops at the database.
    const QString hoax = out.filePath("hoax.zip");
    makeZip(hoax, {{"Quarrow Zuz/zeros", QByteArray(32 << 20, '\0')},
                   {"Quarrow Zuz/quarrow.sqlite", QByteArray(4096, 's')}});
    {
        QTemporaryDir hoaxInto;
        double most = 0;
        const auto result = Backup::unpack(hoax, hoaxInto.path(), "Quarrow Zuz", nullptr, [&](double f) {
            most = std::max(most, f);
            return true;
        });
        EXPECT_EQ(result, Backup::Unpack::refused);
        EXPECT_LT(most, 0.001);
        EXPECT_FALSE(QFile::exists(hoaxInto.filePath("Quarrow Zuz/zeros")));
    }
    check("false database before a large entry", hoax);

    const Backup::Limits saved = Backup::limits();
    Backup::limits().bytes = 1 << 20;
    const QString bomb = out.filePath("bomb.zip");
    makeZip(bomb, {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz/zeros", QByteArray(2 << 20, '\0')}});
    EXPECT_LT(QFileInfo(bomb).size(), 100000);
    check("zip bomb", bomb, "The backup unpacks to more than 1 MB, more than a backup may hold. Nothing was changed.");
    Backup::limits() = saved;
}

// A zip of a few megabytes that unpacks to far more, posing as the data file or its log, is
// stopped as it streams: nothing much larger than a real store is written before the refusal,
// and the log is written up to its last valid frame (what the database reads of it).
TEST_F(BackupRestore, AStoreEntryIsCheckedAsItStreams) {
    const auto [store, log] = liveStore();
    ASSERT_GT(log.size(), 32);
    const QByteArray zeros(32 << 20, '\0');
    struct Case {
        const char* what;
        QByteArray store, log, index;  // an empty log or index is left out of the archive
        bool ok;
        qint64 storeWritten, logWritten;  // at most, in bytes
    };
    const QList<Case> cases{
        {"zeros as the data file", zeros, {}, {}, false, 0, 0},
        {"a store and then zeros", store + zeros, {}, {}, false, store.size(), 0},
        {"zeros as the log", store, zeros, {}, false, store.size(), 0},
        {"a log and then zeros", store, log + zeros, {}, true, store.size(), log.size()},
        {"zeros as the log's index", store, {}, zeros, true, store.size(), 0},
    };
    for (const Case& c : cases) {
        QList<Entry> entries{{"Quarrow Zuz/quarrow.sqlite", c.store}};
        if (!c.log.isEmpty()) entries.append({"Quarrow Zuz/quarrow.sqlite-wal", c.log});
        if (!c.index.isEmpty()) entries.append({"Quarrow Zuz/quarrow.sqlite-shm", c.index});
        const QString archive = out.filePath(QString(c.what) + ".zip");
        makeZip(archive, entries);
        ASSERT_LT(QFileInfo(archive).size(), 1 << 20) << c.what;
        QTemporaryDir into;
        const QString unpacked = into.filePath("Quarrow Zuz/quarrow.sqlite");
        EXPECT_EQ(Backup::unpack(archive, into.path(), "Quarrow Zuz"), c.ok ? Backup::Unpack::ok : Backup::Unpack::refused)
            << c.what;
        // What a refusal leaves is removed by the caller; here it shows how far the entry got.
        EXPECT_LE(QFileInfo(unpacked).size(), c.storeWritten) << c.what;
        EXPECT_LE(QFileInfo(unpacked + "-wal").size(), c.logWritten) << c.what;
        EXPECT_FALSE(QFile::exists(unpacked + "-shm")) << c.what;
        if (c.ok) {
            // The check that the data file is a store folds the log into it.
            DB restored(unpacked);
            QStringList names;
            for (const Rec& r : restored.recs()) names << r.s("name");
            const QStringList expected = c.log.isEmpty() ? QStringList{"In the file"} : QStringList{"In the file", "In the log"};
            EXPECT_EQ(names, expected) << c.what;
        }
    }
}

// What is of no use is not read: a log whose sealed frames are over is left there, whatever its
// entry claims. And an unpack leaves the disk room to spare: one that would leave less, by what
// the entries claim or by the disk as they are written, stops and says what it needs.
TEST_F(BackupRestore, AnUnpackReadsNoMoreThanItUsesAndLeavesTheDiskRoom) {
    const auto [store, log] = liveStore();
    ASSERT_GT(log.size(), 32);
    const auto unpackInto = [](const QString& archive, const QString& into, QString* why, double* most,
                               const std::function<void()>& atFirstStep = {}) {
        bool first = true;
        return Backup::unpack(archive, into, "Quarrow Zuz", why, [&](double f) {
            if (first && atFirstStep) atFirstStep();
            first = false;
            *most = std::max(*most, f);
            return true;
        });
    };
    // A log followed by 8 MB of frames sealed as the database seals them but never committed: the
    // database does not use them, and they are never written (a disk with room for the log alone
    // takes the unpack).
    const QString uncommitted = out.filePath("uncommitted.zip");
    makeZip(uncommitted, {{"Quarrow Zuz/quarrow.sqlite", store},
                          {"Quarrow Zuz/quarrow.sqlite-wal", withUncommittedFrames(log, 2000)}});
    {
        QTemporaryDir into;
        QString why;
        double most = 0;
        DiskFault::Scope fault;
        DiskFault::fill(log.size(), "quarrow.sqlite-wal");
        EXPECT_EQ(unpackInto(uncommitted, into.path(), &why, &most), Backup::Unpack::ok) << why.toStdString();
        EXPECT_EQ(DiskFault::refused(), 0);
        DB restored(into.filePath("Quarrow Zuz/quarrow.sqlite"));
        QStringList names;
        for (const Rec& r : restored.recs()) names << r.s("name");
        EXPECT_EQ(names, (QStringList{"In the file", "In the log"}));
    }
    // A log followed by 64 MB that is no frame: its entry is left at the first byte of no use.
    const QString tail = out.filePath("tail.zip");
    makeZip(tail, {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz/quarrow.sqlite-wal", log + QByteArray(64 << 20, '\0')}});
    {
        QTemporaryDir into;
        double most = 0;
        EXPECT_EQ(unpackInto(tail, into.path(), nullptr, &most), Backup::Unpack::ok);
        EXPECT_LT(most, 0.05) << "the rest of the log's entry was read";
    }

    const QStorageInfo disk(out.path());
    const Backup::Limits saved = Backup::limits();
    const QString big = out.filePath("big.zip");
    makeZip(big, {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz/files/C1/scan.pdf", QByteArray(16 << 20, 'p')}});
    // By what the entries claim: nothing is written.
    {
        Backup::limits().spare = disk.bytesAvailable() + 1'000'000'000;
        const auto before = snapshot(data);
        backupAlerts.clear();
        TnSystem::ScopedAnswers a;
        restoreFrom(big, a);
        Backup::limits() = saved;
        ASSERT_EQ(backupAlerts.size(), 1);
        EXPECT_EQ(backupAlerts[0].title, "Restore failed");
        EXPECT_TRUE(QRegularExpression("^The backup could not be unpacked \\(it needs \\d+ MB free on the disk: 17 MB for "
                                       "its files and \\d+ MB to spare; the disk has \\d+ MB free\\)\\. Nothing was "
                                       "changed\\.$")
                        .match(backupAlerts[0].message)
                        .hasMatch())
            << backupAlerts[0].message.toStdString();
        EXPECT_TRUE(snapshot(data) == before);
        EXPECT_TRUE(leftovers().isEmpty());
    }
    // Unpacks `zip` while something else fills the disk once the unpack began; the unpack's answer,
    // with what it said into `why`.
    const auto unpackWhileTheDiskFills = [&](const QString& zip, const QString& into, QString* why) {
        double most = 0;
        const auto result = unpackInto(zip, into, why, &most, [&] {
            Backup::limits().spare = QStorageInfo(out.path()).bytesAvailable() + 1'000'000'000;
        });
        Backup::limits() = saved;
        return result;
    };
    // By the disk as the files are written (here, something else fills it once the unpack began):
    // it stops within a few megabytes.
    {
        QTemporaryDir into;
        QString why;
        EXPECT_EQ(unpackWhileTheDiskFills(big, into.path(), &why), Backup::Unpack::failed);
        EXPECT_TRUE(why.startsWith("it needs ")) << why.toStdString();
        EXPECT_LT(QFileInfo(into.filePath("Quarrow Zuz/files/C1/scan.pdf")).size(), 8 << 20);
    }
    // While the log is read and then written, what it has yet to write counts in full: the disk
    // filling during its first pass is measured against the whole log still to come, and the
    // message says it is what is left to write.
    const QString bigLog = out.filePath("big-log.zip");
    const QByteArray committed = withUncommittedFrames(log, 3000, true);
    makeZip(bigLog, {{"Quarrow Zuz/quarrow.sqlite", store}, {"Quarrow Zuz/quarrow.sqlite-wal", committed}});
    {
        QTemporaryDir into;
        QString why;
        EXPECT_EQ(unpackWhileTheDiskFills(bigLog, into.path(), &why), Backup::Unpack::failed);
        const QRegularExpressionMatch m =
            QRegularExpression("^it needs \\d+ MB free on the disk: (\\d+) MB for what is left to write and \\d+ MB to "
                               "spare; the disk has \\d+ MB free$")
                .match(why);
        ASSERT_TRUE(m.hasMatch()) << why.toStdString();
        EXPECT_GE(m.captured(1).toLongLong() * 1'000'000, committed.size()) << why.toStdString();
    }
}

// A document's edits are gathered for a moment before they go to its file; a backup, and the data
// a restore sets aside, hold the last of them.
TEST_F(BackupRestore, PendingDocumentEditsAreInTheBackupAndTheSetAside) {
    const QString body = db().fileURL("doc-pending.html");
    QTextDocument text;
    text.setPlainText("Typed before the backup");
    DocBodyWriter writer(body, &text);
    writer.changed();
    ASSERT_TRUE(writer.pending());
    const QString archive = out.filePath("pending.zip");
    {
        TnSystem::ScopedAnswers a;
        a->saveFile = [&](const QString&, const QString&, const QString&) { return archive; };
        Backup::backupAll();
    }
    ASSERT_TRUE(backupAlerts.isEmpty()) << backupAlerts.first().message.toStdString();
    const QString entry = "Quarrow Zuz/files/" + db().companyID() + "/doc-pending.html";
    EXPECT_TRUE(ExchangeTest::run("unzip", {"-p", archive, entry}).contains("Typed before the backup"));

    text.setPlainText("Typed before the restore");
    writer.changed();
    {
        TnSystem::ScopedAnswers a;
        restoreFrom(archive, a, 1767225622);
        EXPECT_EQ(a->quits, 1);
    }
    ASSERT_TRUE(backupAlerts.isEmpty()) << backupAlerts.first().message.toStdString();
    EXPECT_FALSE(writer.pending());
    const QString aside = parent + "/Quarrow Zuz (before restore 1767225622)";
    EXPECT_TRUE(readBytes(aside + "/files/" + db().companyID() + "/doc-pending.html").contains("Typed before the restore"));
    EXPECT_TRUE(readBytes(body).contains("Typed before the backup")) << "the restored data stays as backed up";
}

// A folder a restore makes cannot be made (the one it unpacks into, or one inside it): the alert
// names it with the system's reason, and the data stays.
TEST_F(BackupRestore, AnUnpackFolderThatCannotBeMadeIsSaidWithItsReason) {
    const QString archive = out.filePath("good.zip");
    makeZip(archive, {{"Quarrow Zuz/", "", S_IFDIR},
                      {"Quarrow Zuz/quarrow.sqlite", storeFile()},
                      {"Quarrow Zuz/files/c1/note.txt", "kept"}});
    const auto before = snapshot(data);
    const QString reason = " could not be made (" + QString::fromLocal8Bit(std::strerror(EACCES)) + ").";
    const struct {
        QString refused, saidFrom, saidTo;
    } cases[] = {
        {"/qr-restore-", "the folder " + QDir::toNativeSeparators(parent) + "/qr-restore-", reason + " Nothing was changed."},
        {"/files/c1", "The backup could not be unpacked (the folder " + QDir::toNativeSeparators(parent) + "/qr-restore-",
         "/files/c1 could not be made: " + QString::fromLocal8Bit(std::strerror(EACCES)) + "). Nothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused.toStdString());
        backupAlerts.clear();
        {
            DiskFault::Scope fault;
            DiskFault::failMkdir(c.refused, EACCES);
            TnSystem::ScopedAnswers a;
            restoreFrom(archive, a);
            EXPECT_EQ(a->quits, 0);
        }
        ASSERT_EQ(backupAlerts.size(), 1);
        EXPECT_EQ(backupAlerts[0].title, "Restore failed");
        const QString& said = backupAlerts[0].message;
        EXPECT_TRUE(said.contains(c.saidFrom) && said.contains(c.saidTo)) << said.toStdString();
        EXPECT_TRUE(leftovers().isEmpty());
        EXPECT_TRUE(snapshot(data) == before);
    }
}

TEST_F(BackupRestore, AFailedSwapLeavesTheDataInPlace) {
    const QByteArray store = storeFile();
    const QString archive = out.filePath("good.zip");
    makeZip(archive, {{"Quarrow Zuz/", "", S_IFDIR}, {"Quarrow Zuz/quarrow.sqlite", store}});
    const auto before = snapshot(data);
    Backup::atSwapStep = [this](Backup::SwapStep step) {
        // The unpacked folder vanishes just before the data folders would trade places.
        if (step == Backup::SwapStep::marked)
            for (const QString& t : leftovers()) QDir(parent + "/" + t + "/Quarrow Zuz").removeRecursively();
    };
    TnSystem::ScopedAnswers a;
    restoreFrom(archive, a, 1767225611);
    Backup::atSwapStep = nullptr;
    ASSERT_EQ(backupAlerts.size(), 1);
    EXPECT_EQ(backupAlerts[0].title, "Restore failed");
    EXPECT_TRUE(backupAlerts[0].message.contains("Your data was left as it was.")) << backupAlerts[0].message.toStdString();
    EXPECT_EQ(a->quits, 0);
    // The data file was folded and closed before the moves, so its bytes may differ; its records
    // and every other file do not.
    auto withoutStore = [](QMap<QString, QByteArray> m) {
        for (const QString& k : m.keys())
            if (k.startsWith("quarrow.sqlite")) m.remove(k);
        return m;
    };
    EXPECT_TRUE(withoutStore(snapshot(data)) == withoutStore(before));
    EXPECT_EQ(DB(data + "/quarrow.sqlite").recs(), db().recs());
    EXPECT_FALSE(QFileInfo(parent + "/Quarrow Zuz (before restore 1767225611)").exists());

    // The store writes again to its file.
    const Rec after = db().add("contact", "", "", {{"name", "Still saved"}});
    DB reader(data + "/quarrow.sqlite");
    EXPECT_TRUE(reader.get(after.id));
}

// From half a second on a backup or a restore shows its progress with Cancel; Cancel leaves
// nothing behind: no archive, no temporary file, no unpacked folder, the data as it was. A quit
// asked for meanwhile (Ctrl+Q in that window, the session's end at a logout) stops the road as
// Cancel does, and the application then quits. Each says what stopped it, and that nothing was
// made or changed, before the quit.
TEST_F(BackupRestore, CancelledBackupAndRestoreLeaveNothingBehind) {
    QByteArray noise(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) ^ (i >> 7));
    writeBytes(db().fileURL("survey.bin"), noise);
    const QString archive = out.filePath("whole.zip");
    ASSERT_EQ(Backup::writeArchive(data, archive), QString());

    for (const StopWay& way : stopWays()) {
        SCOPED_TRACE(way.way);
        backupAlerts.clear();
        // A clock that jumps 0.3 s at every look, and a user who stops the road once the window is
        // up; a slow disk keeps each road running until then.
        DiskFault::Scope slowDisk;
        TnSystem::ScopedAnswers a;
        qint64 t = 0;
        int shown = 0;
        QPointer<QDialog> stopped;  // the window stays up until the road has stopped: once each
        int quitsWhileUp = 0;
        a->now = [&] {
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                quitsWhileUp = std::max(quitsWhileUp, a->quits);
                if (w != stopped) {
                    ++shown;
                    stopped = w;
                    way.stop(w);
                }
            }
            return QDateTime::fromMSecsSinceEpoch(t += 300);
        };
        const QString target = out.filePath("cancelled.zip");
        a->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
        DiskFault::slow(20, "cancelled.zip");
        Backup::backupAll();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(a->quits, way.quits);
        EXPECT_TRUE(a->shownInFileManager.isEmpty());
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"whole.zip"});

        const auto before = snapshot(data);
        shown = 0;
        a->quits = 0;
        a->confirm = [](const TnSystem::Confirmation&) { return true; };
        a->openFile = [&](const QString&, const QString&) { return archive; };
        DiskFault::slow(20, "qr-restore-");
        Backup::restore();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(a->quits, way.quits);
        EXPECT_EQ(quitsWhileUp, 0) << "the quit waits for the road to stop";
        ASSERT_EQ(backupAlerts.size(), 2);
        EXPECT_EQ(backupAlerts[0].title, "Backup stopped");
        EXPECT_EQ(backupAlerts[0].message, way.stopped.arg("backup") + " No archive was made.");
        EXPECT_EQ(backupAlerts[1].title, "Restore stopped");
        EXPECT_EQ(backupAlerts[1].message, way.stopped.arg("restore") + " Your data is unchanged.");
        EXPECT_TRUE(leftovers().isEmpty());
        EXPECT_TRUE(snapshot(data) == before);
        EXPECT_TRUE(db().writing());
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

// A stop that comes once the archive is whole, while its final sync (seconds on a slow disk) and
// rename run, is too late: Cancel is grey by then, never "Cancelling…", and the user is told that
// the backup was made and where; a quit then waits for it, and quits.
TEST_F(BackupRestore, AStopDuringTheFinalSyncSaysTheBackupWasMade) {
    for (const StopWay& way : stopWays()) {
        SCOPED_TRACE(way.way);
        backupAlerts.clear();
        DiskFault::Scope slowDisk;
        TnSystem::ScopedAnswers a;
        const QString target = out.filePath("late.zip");
        QFile::remove(target);
        DiskFault::slowSync(1500, QFileInfo(out.path()).canonicalFilePath());
        a->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
        // The stop comes while the archive's final sync runs.
        bool stopped = false, greyAtStop = false;
        QStringList cancelTexts;
        a->now = [&] {
            auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (QPushButton* cancel = w ? w->findChild<QPushButton*>() : nullptr) {
                cancelTexts << cancel->text();
                if (!stopped && DiskFault::slowSyncBegun()) {
                    stopped = true;
                    greyAtStop = !cancel->isEnabled();
                    way.stop(w);
                }
            }
            return QDateTime::currentDateTime().addSecs(1);  // the window shows at once
        };
        Backup::backupAll();
        ASSERT_TRUE(stopped) << "the window was not up while the archive was synced";
        EXPECT_TRUE(greyAtStop);
        EXPECT_FALSE(cancelTexts.contains("Cancelling…"));
        ASSERT_EQ(backupAlerts.size(), 1);
        EXPECT_EQ(backupAlerts[0].title, "Backup saved");
        EXPECT_EQ(backupAlerts[0].message, QString("The backup could no longer be stopped when %1: it was made, and is saved as %2.")
                                         .arg(way.late, QDir::toNativeSeparators(target)));
        EXPECT_EQ(a->quits, way.quits);
        EXPECT_TRUE(a->shownInFileManager.isEmpty()) << "the notice said where it is";
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"late.zip"});
        QTemporaryDir back;
        EXPECT_EQ(Backup::unpack(target, back.path(), "Quarrow Zuz"), Backup::Unpack::ok) << "the archive is whole";
    }
}

TEST_F(BackupRestore, CancelAndFailedBackups) {
    {
        TnSystem::ScopedAnswers a;
        int panels = 0;
        a->confirm = [](const TnSystem::Confirmation&) { return false; };
        a->openFile = [&](const QString&, const QString&) { ++panels; return QString(); };
        Backup::restore();
        EXPECT_EQ(panels, 0) << "Cancel in the first question shows no open panel";
        Backup::backupAll();  // cancelled save panel
        EXPECT_TRUE(a->shownInFileManager.isEmpty());
    }
    EXPECT_TRUE(backupAlerts.isEmpty());

    // Each says why.
    const QList<QPair<QString, QString>> targets{
        {out.filePath("no/such/folder/b.zip"), "Could not write b.zip (" + QString::fromLocal8Bit(strerror(ENOENT)) + ")."},
        {data + "/files/inside.zip", "Could not write inside.zip. A backup cannot be saved inside the data folder"},
    };
    for (const auto& [target, message] : targets) {
        backupAlerts.clear();
        TnSystem::ScopedAnswers a;
        a->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
        Backup::backupAll();
        ASSERT_EQ(backupAlerts.size(), 1) << target.toStdString();
        EXPECT_EQ(backupAlerts[0].title, "Backup failed");
        EXPECT_TRUE(backupAlerts[0].message.startsWith(message)) << backupAlerts[0].message.toStdString();
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(a->shownInFileManager.isEmpty());
    }
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty()) << "no half archive is left";

    // A disk that takes no more bytes (no file of this process may grow): the alert gives the
    // system's reason.
    db().checkpoint();  // nothing is left for the backup's own fold of the log to write
    backupAlerts.clear();
    {
        TnSystem::ScopedAnswers a;
        const QString target = out.filePath("full.zip");
        a->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit none = before;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
        Backup::backupAll();
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_FALSE(QFile::exists(target));
    }
    ASSERT_EQ(backupAlerts.size(), 1);
    EXPECT_EQ(backupAlerts[0].title, "Backup failed");
    EXPECT_TRUE(backupAlerts[0].message.startsWith("Could not write full.zip (")) << backupAlerts[0].message.toStdString();
    EXPECT_TRUE(backupAlerts[0].message.contains(QString::fromLocal8Bit(strerror(EFBIG)))) << backupAlerts[0].message.toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
