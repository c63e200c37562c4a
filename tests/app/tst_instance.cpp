// One copy of the application per data folder: a second launch finds the first, says so and ends
// without touching the data. The second copy is this program started again with "--second-copy",
// which runs the application itself and writes its alert out instead of waiting for "OK".
// A restore killed at each of its steps ("--restore-and-die-at": this program runs File > Restore
// on its data folder and ends at once at the step named), then the application launched again:
// the old data or the restored data is in place, whole, never the sample company.
// The whole launch, in a process of its own ("--launch-and-say": runs the application, writes out
// the family of the window's font and what the store holds once the main window is up, and
// quits): the sample company on an empty folder, a large book read whole.
// The accountant's export killed at a step of putting its six files in place ("--export-and-die-at":
// this program presses the QuickBooks Export screen's button and is killed as by kill -9 at the
// step named), then the application launched again, once killed in its own settling of the set:
// the folder holds the earlier set or the new one, whole, and the user is told of a finished one;
// and one whose folder was not there at that launch (the launch asks whether to keep waiting for
// it), then a newer export into the folder: the newer files stay, and nothing is told of the
// earlier one; or the user stops waiting for it, and no launch asks again.
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app/qrapp.h"
#include "diskfault.h"
#include "exchange/backup.h"
#include "exchange/qb.h"
#include "exchange/qbscreen.h"
#include "exchange/restoreswap.h"
#include "kit/tnsystem.h"
#include "app_fixture.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLockFile>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QStringList alerts;
bool sayAfterLaunch = false;

// In "--launch-and-say": once the main window holds the book (it can be shown while the store is
// still reading), what the window and the store hold.
void say()
{
    DB& db = DB::shared();
    const QrMainWindow* w = QrApp::mainWindow();
    // The application's own fonts were added beside the store's read, and the window's text
    // is in the first of them (the system may hold a face of the same name).
    const QString font = w ? QFontInfo(w->font()).family() : QString();
    std::printf("font %s, own %d\n", font.toUtf8().constData(),
                int(QFontDatabase::applicationFontFamilies(0).contains(font)));
    // The store was read on a thread of its own and handed to the window's thread.
    std::printf("window %d\nscreen %s\nstore on the window's thread %d\ncompanies %d\ntasks %d\n",
                w && w->isVisible(), w && w->area() ? qPrintable(w->area()->content()->objectName()) : "none",
                w && db.thread() == w->thread(), int(db.list("company").size()), int(db.list("task").size()));
    if (const auto r = db.get(qEnvironmentVariable("QR_TEST_ID")))
        std::printf("title %s\n", r->s("title").toUtf8().constData());
    std::fflush(stdout);
    // After what is already waiting (an alert about the data file).
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void sayWhatTheStoreHolds()
{
    if (!sayAfterLaunch) return;
    QTimer::singleShot(0, qApp, [] {
        QrMainWindow* w = QrApp::mainWindow();
        // Closed at once, most likely while the store is still reading.
        if (qEnvironmentVariableIsSet("QR_TEST_CLOSE")) {
            std::printf("closed\n");
            std::fflush(stdout);
            w->close();
            return;
        }
        if (w && !w->isOpen())
            QObject::connect(w, &QrMainWindow::opened, qApp, [] { QTimer::singleShot(0, qApp, &say); });
        else
            say();
    });
}
Q_COREAPP_STARTUP_FUNCTION(sayWhatTheStoreHolds)

// This process's environment with the data and settings folders under root.
QProcessEnvironment environmentOn(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    return env;
}

// Launches the application on its own data folder under root; what it said.
QString launchOn(const QString& root, const QString& id = {}, bool close = false)
{
    QProcess app;
    QProcessEnvironment env = environmentOn(root);
    env.insert("QR_TEST_ID", id);
    if (close)
        env.insert("QR_TEST_CLOSE", "1");
    app.setProcessEnvironment(env);
    app.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--launch-and-say")});
    if (!app.waitForFinished(120000) || app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(app.readAllStandardError());
    return QString::fromUtf8(app.readAllStandardOutput());
}

void keepAlert(const QString& title, const QString& message) { alerts << title + u'\n' + message; }

const char* const kSteps[] = {"marked", "oldMoved", "swapped", "setAside", "never"};

// The data folder under a launch root; a store there with one company and one task of a fixed id.
QString dataFolderOf(const QString& root) { return root + "/data/Tarnwick Software Online/Quarrow Zuz"; }
void makeBook(const QString& folder, const QString& company, const QString& taskId, const QString& title)
{
    QDir().mkpath(folder);
    DB db(folder + "/quarrow.sqlite");
    const Rec c = db.add("company", {}, {}, {{"name", company}});
    Rec t = Rec::make("task");
    t.id = taskId;
    t.company = c.id;
    t.f["title"] = title;
    db.save(t);
    db.checkpointAndClose();
}

// The QuickBooks export run by "--export-and-die-at CALL N CHOSEN" on the launch root's data:
// "killed", or what it said.
QString exportDying(const QString& root, const QString& chosen, const char* call, int n)
{
    QProcess child;
    child.setProcessEnvironment(environmentOn(root));
    child.start(QCoreApplication::applicationFilePath(), {"--export-and-die-at", call, QString::number(n), chosen});
    child.waitForFinished(60000);
    return child.exitStatus() == QProcess::CrashExit ? QString("killed") : QString::fromUtf8(child.readAllStandardOutput());
}

// Each file in the folder (the hidden ones too) and its bytes.
QMap<QString, QByteArray> held(const QString& folder)
{
    QMap<QString, QByteArray> in;
    for (const QString& f : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(folder + "/" + f);
        in[f] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return in;
}

// "--restore-and-die-at STEP one|two ARCHIVE": the restore, ended at STEP as by a kill.
int restoreAndDie(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray at = argv[2];
    Backup::swapInOneStep = qstrcmp(argv[3], "one") == 0;
    const QString archive = QString::fromLocal8Bit(argv[4]);
    QLockFile lock(QrApp::lockPath());
    if (!QrApp::claimDataFolder(lock))
        return 3;
    Backup::atSwapStep = [at](Backup::SwapStep s) {
        if (at == kSteps[int(s)])
            _exit(0);
    };
    TnAlert::setPresenter([](const QString& title, const QString& message) {
        std::printf("%s\n%s\n", title.toUtf8().constData(), message.toUtf8().constData());
    });
    TnSystem::ScopedAnswers a;
    a->confirm = [](const TnSystem::Confirmation&) { return true; };
    a->openFile = [archive](const QString&, const QString&) { return archive; };
    a->now = [] { return QDateTime::fromSecsSinceEpoch(1767225600); };
    Backup::restore();
    std::printf("quits %d\n", a->quits);
    // Quitting ends the application; the lock goes with the data folder.
    lock.unlock();
    return 0;
}

// "--export-and-die-at CALL N CHOSEN": the QuickBooks Export screen's button pressed with CHOSEN as
// the folder, and the process killed just before its N-th CALL ("rename", "link") in there (N 0:
// not killed).
int exportAndDie(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString chosen = QString::fromLocal8Bit(argv[4]);
    QLockFile lock(QrApp::lockPath());
    if (!QrApp::claimDataFolder(lock))
        return 3;
    TnAlert::setPresenter([](const QString& title, const QString& message) {
        std::printf("%s\n%s\n", title.toUtf8().constData(), message.toUtf8().constData());
    });
    QBExportScreen screen(DB::shared(), Nav::shared());
    TnSystem::ScopedAnswers a;
    a->chooseFolder = [&chosen](const QString&) { return chosen; };
    DiskFault::dieAt(QByteArray(argv[3]).toInt(), {chosen}, {QString::fromLatin1(argv[2])});
    QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
    std::printf("shown %d\n", int(a->shownInFileManager.size()));
    return 0;
}

}  // namespace

class TestInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        TnAlert::setPresenter(&keepAlert);
    }

    void secondCopyEndsWithoutTouchingTheData()
    {
        // This process is the first copy: it holds the folder and has made changes.
        QLockFile first(QrApp::lockPath());
        QVERIFY(QrApp::claimDataFolder(first));
        DB& db = DB::shared();
        const Rec company = db.add("company", {}, {}, {{"name", "First & Sons \"Builders\""}});
        db.setCompanyID(company.id);
        const Rec task = db.add("task", {}, {}, {{"title", "Typed in the first copy"}});
        const QStringList before = AppFixture::snapshot(DB::appFolder());

        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({QStringLiteral("--second-copy")});
        second.start();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QString said = QString::fromUtf8(second.readAllStandardOutput());
        QVERIFY2(said.startsWith(QStringLiteral("KOVA Quarrow Zuz is already running\n")), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(DB::appFolder())), qPrintable(said));

        // Nothing in the data folder changed, and the first copy's changes are all there.
        QCOMPARE(AppFixture::snapshot(DB::appFolder()), before);
        QCOMPARE(db.list("company").size(), 1);
        DB reread(db.path());
        QVERIFY(reread.get(company.id).has_value());
        QCOMPARE(reread.get(task.id)->s("title"), QString("Typed in the first copy"));
        QVERIFY(alerts.isEmpty());
    }

    void lockOfACopyThatDiedIsTakenOver()
    {
        // A process number above any the system hands out: its owner is surely gone.
        QFile stale(QrApp::lockPath());
        QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stale.write("4194305\nquarrow\n\n");
        stale.close();
        QLockFile lock(QrApp::lockPath());
        QVERIFY(QrApp::claimDataFolder(lock));
        QVERIFY(lock.isLocked());
        QVERIFY(alerts.isEmpty());

        // While it is held, a second claim in this process is refused and said.
        QLockFile again(QrApp::lockPath());
        QVERIFY(!QrApp::claimDataFolder(again));
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().startsWith(QStringLiteral("KOVA Quarrow Zuz is already running")));
    }

    // A lock file that names no owner (empty, cut short while it was written, garbage) is taken
    // over; one that a running copy holds is not, whatever its text has become.
    void lockThatNamesNoOwnerIsTakenOver()
    {
        alerts.clear();
        for (const QByteArray& text : {QByteArray(), QByteArray("\n"), QByteArray("not a number\nquarrow\n"),
                                       QByteArray("\0\0\0\0", 4)}) {
            QFile ownerless(QrApp::lockPath());
            QVERIFY(ownerless.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ownerless.write(text);
            ownerless.close();
            QLockFile lock(QrApp::lockPath());
            QVERIFY2(QrApp::claimDataFolder(lock), text.constData());
            QVERIFY(lock.isLocked());
            QVERIFY(alerts.isEmpty());

            // Held by this copy, its text emptied: a second claim is still refused.
            QFile emptied(QrApp::lockPath());
            QVERIFY(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
            emptied.close();
            QLockFile again(QrApp::lockPath());
            QVERIFY(!QrApp::claimDataFolder(again));
            QCOMPARE(alerts.size(), 1);
            alerts.clear();
            QVERIFY(QFile::exists(QrApp::lockPath()));
        }
    }

    void restoreKilledAtEachStepLeavesOldOrNewDataWhole()
    {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QTemporaryDir backupDir;
        makeBook(backupDir.filePath("Quarrow Zuz"), "Restored Co", id, "restored");
        const QString archive = backupDir.filePath("backup.zip");
        QCOMPARE(Backup::writeArchive(backupDir.filePath("Quarrow Zuz"), archive), QString());

        struct Case {
            const char* mode;
            const char* step;
            const char* expected;
        };
        const Case cases[] = {
            {"one", "marked", "old"},      {"one", "swapped", "restored"},  {"one", "setAside", "restored"},
            {"one", "never", "restored"},  {"two", "marked", "old"},        {"two", "oldMoved", "restored"},
            {"two", "swapped", "restored"}, {"two", "setAside", "restored"}, {"two", "never", "restored"},
            {"one", "unpacking", "old"},
        };
        // What the launch says of a restore it settled, once: a restore that never got as far as
        // the backup's data is undone, one that did is finished.
        const auto toldOf = [](const Case& c, const QString& aside) {
            if (qstrcmp(c.step, "never") == 0)
                return QString();
            if (qstrcmp(c.expected, "old") == 0)
                return QString("alert A restore did not finish\nThe application ended while it was restoring a backup, "
                               "before the backup's data was put in place. The data is as it was before the restore; what "
                               "had been unpacked of the backup was removed.\n");
            return "alert An interrupted restore was finished\nThe application ended while it was restoring a backup, "
                   "after the backup's data was put in place. The restore is finished now: the data is the backup's, and "
                   "the data from before it is kept in the folder \u201C" + QDir::toNativeSeparators(aside) + "\u201D.\n";
        };
        for (const Case& c : cases) {
            const QString what = QString("%1 move(s), killed at %2").arg(c.mode, c.step);
            QTemporaryDir root;
            const QString data = dataFolderOf(root.path());
            const QString parent = QFileInfo(data).absolutePath();
            makeBook(data, "Old Co", id, "old");
            QFile::copy(data + "/quarrow.sqlite", root.filePath("old.sqlite"));

            if (qstrcmp(c.step, "unpacking") == 0) {
                // What a kill while unpacking leaves: part of the backup beside the data folder.
                const QString partial = parent + "/qr-restore-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                QVERIFY(QDir().mkpath(partial + "/Quarrow Zuz/files"));
                QFile half(partial + "/Quarrow Zuz/quarrow.sqlite");
                QVERIFY(half.open(QIODevice::WriteOnly));
                half.write("SQLite format 3");
                // And what a save killed half-way leaves in the data folder.
                QVERIFY(QDir().mkpath(data + "/files"));
                QFile body(data + "/files/.body.html.qr-save-Ab12Cd");
                QVERIFY(body.open(QIODevice::WriteOnly));
                // And a backup killed while it was written: its hidden archive beside where it was to
                // go, and the note of that save.
                QVERIFY(QDir().mkpath(root.filePath("backups")));
                QFile archive(root.filePath("backups/.Quarrow Zuz Backup 2026-01-01.zip.qr-save-Ba4kUp"));
                QVERIFY(archive.open(QIODevice::WriteOnly));
                archive.write("PK\x03\x04 half an archive");
                QVERIFY(QDir().mkpath(parent + "/qr-unfinished-saves"));
                QFile note(parent + "/qr-unfinished-saves/Ba4kUp");
                QVERIFY(note.open(QIODevice::WriteOnly));
                note.write(QFile::encodeName(archive.fileName()));
            } else {
                QProcess child;
                child.setProcessEnvironment(environmentOn(root.path()));
                child.start(QCoreApplication::applicationFilePath(),
                            {"--restore-and-die-at", c.step, c.mode, archive});
                QVERIFY(child.waitForFinished(60000));
                const QString said = QString::fromUtf8(child.readAllStandardOutput());
                QVERIFY2(child.exitCode() == 0, qPrintable(what + ": " + said));
                // The lock went with the data: the copy that restored removes its own at the end.
                const QString warned = QString::fromUtf8(child.readAllStandardError());
                QVERIFY2(!warned.contains("lock file"), qPrintable(what + ": " + warned));
                if (qstrcmp(c.step, "never") == 0)
                    QVERIFY2(said == "quits 1\n", qPrintable(what + ": " + said));
                else
                    QVERIFY2(said.isEmpty(), qPrintable(what + ": " + said));
            }

            qputenv("QR_TEST_MESSAGES", "1");
            const QString launched = launchOn(root.path(), id);
            QVERIFY2(launched.contains(QString("companies 1\ntasks 1\ntitle %1\n").arg(c.expected)),
                     qPrintable(what + ": " + launched));
            const QStringList left = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            const QString aside = "Quarrow Zuz (before restore 1767225600)";
            QString told = toldOf(c, parent + "/" + aside);
            if (qstrcmp(c.step, "unpacking") == 0) {
                told += "alert A save did not finish\nThe application ended while it was saving \u201CQuarrow Zuz Backup "
                        "2026-01-01.zip\u201D in the folder \u201C" + QDir::toNativeSeparators(root.filePath("backups")) +
                        "\u201D. The save did not finish: its partial file was removed, and the folder holds what it "
                        "held before.\n";
                QVERIFY2(QDir(root.filePath("backups")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                         qPrintable(what));
            }
            QVERIFY2(launched.endsWith(QString("title %1\n").arg(c.expected) + told), qPrintable(what + ": " + launched));
            // Said once: what was settled is gone.
            QVERIFY2(!launchOn(root.path(), id).contains("alert"), qPrintable(what));
            qunsetenv("QR_TEST_MESSAGES");
            if (qstrcmp(c.expected, "restored") == 0) {
                QCOMPARE(left, QStringList({"Quarrow Zuz", aside}));
                // The old data is set aside whole, without a lock of its own.
                QCOMPARE(DB(parent + "/" + aside + "/quarrow.sqlite").get(id)->s("title"), QString("old"));
                QVERIFY2(!QFile::exists(parent + "/" + aside + "/quarrow.lock"), qPrintable(what));
            } else {
                QCOMPARE(left, QStringList({"Quarrow Zuz"}));
            }
            QVERIFY2(!QFile::exists(data + "/files/.body.html.qr-save-Ab12Cd"), qPrintable(what));
        }
    }

    void exportKilledWhileItsFilesGoInPlaceIsSettledAtTheNextLaunch()
    {
        QTemporaryDir root;
        QVERIFY(launchOn(root.path()).contains("companies 1\n"));  // the sample company's book
        const QString chosen = root.filePath("for the accountant");
        QCOMPARE(exportDying(root.path(), chosen, "rename", 0), QString("shown 1\n"));
        const QStringList made = QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QString folder = chosen + "/" + made.first();  // the dated folder the export makes
        const QMap<QString, QByteArray> newSet = held(folder);
        QCOMPARE(newSet.size(), QB::fileNames().size());
        QMap<QString, QByteArray> oldSet;
        for (const QString& f : QB::fileNames()) oldSet[f] = "old " + f.toUtf8();
        const QString notes = root.filePath("data/Tarnwick Software Online/qr-unfinished-saves");

        struct Case {
            const char* call;
            int n;
            int launchDiesAtRename;  // 0: the first launch runs through
            bool finished;
            bool copied = false;     // the folder copied away and back before the launch
        };
        const Case cases[] = {
            {"link", 1, 0, false},        // before the note: the earlier set stays
            {"rename", 1, 0, true},       // the note written, no file renamed yet
            {"rename", 4, 0, true},       // three of the six in place
            {"rename", 4, 2, true},       // and the launch killed after one more
            {"rename", 4, 0, true, true}, // three in place, then every file a copy of itself
        };
        for (const Case& c : cases) {
            const QString what = QString("killed at %1 %2, the launch at rename %3%4").arg(c.call).arg(c.n).arg(c.launchDiesAtRename)
                                     .arg(c.copied ? ", the folder copied away and back" : "");
            QDir(folder).removeRecursively();
            QVERIFY(QDir().mkpath(folder));
            for (auto it = oldSet.cbegin(); it != oldSet.cend(); ++it) {
                QFile f(folder + "/" + it.key());
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(it.value());
            }
            QCOMPARE(exportDying(root.path(), chosen, c.call, c.n), QString("killed"));
            if (c.copied) {
                // As a folder put back from a copy that keeps times ("cp -a"): the same names, bytes
                // and times, new files all.
                const QString away = chosen + " copy";
                QVERIFY(QDir().mkpath(away));
                for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                    struct stat st;
                    QVERIFY(QFile::copy(folder + "/" + f, away + "/" + f));
                    QCOMPARE(::stat(QFile::encodeName(folder + "/" + f).constData(), &st), 0);
                    const timespec times[2] = {st.st_atim, st.st_mtim};
                    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(away + "/" + f).constData(), times, 0), 0);
                }
                QVERIFY(QDir(folder).removeRecursively());
                QVERIFY(QDir().rename(away, folder));
            }
            if (c.launchDiesAtRename > 0) {
                qputenv("QR_TEST_DIE_AT_RENAME", QByteArray::number(c.launchDiesAtRename) + ' ' + QFile::encodeName(folder));
                QVERIFY2(launchOn(root.path()).startsWith("failed"), qPrintable(what));
                qunsetenv("QR_TEST_DIE_AT_RENAME");
            }
            const QString launched = launchOn(root.path());
            QVERIFY2(launched.contains("companies 1\n"), qPrintable(what + ": " + launched));
            QVERIFY2(held(folder) == (c.finished ? newSet : oldSet), qPrintable(what + ": " + QStringList(held(folder).keys()).join(", ")));
            QCOMPARE(launched.contains("alert An interrupted export was finished\n"), c.finished);
            QVERIFY2(!QFileInfo::exists(notes), qPrintable(what));
        }
    }

    // The accountant's export killed while its files go in place (after a payment changed), then a
    // launch while its folder is not there (a disk not plugged in): the set waits, and the launch
    // asks whether to keep waiting for that folder. The folder back, the payment changed back and a
    // newer export into it, whose payments hold what the first export's held: that export settles
    // the waiting one first, and the next launch leaves its files byte for byte and says nothing.
    void aWaitingExportNeverReplacesANewerOne()
    {
        QTemporaryDir root;
        QVERIFY(launchOn(root.path()).contains("companies 1\n"));  // the sample company's book
        const QString chosen = root.filePath("for the accountant");
        const QString notes = root.filePath("data/Tarnwick Software Online/qr-unfinished-saves");
        QCOMPARE(exportDying(root.path(), chosen, "rename", 0), QString("shown 1\n"));  // the earlier export, whole
        const QStringList made = QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QString folder = chosen + "/" + made.first();
        const QByteArray earlierPayments = held(folder).value("payments.csv");
        const QString store = dataFolderOf(root.path()) + "/quarrow.sqlite";
        const auto changePayment = [&store](qint64 by) {
            DB db(store);
            db.setCompanyID(db.list("company").first().id);
            Rec payment = db.list("payment").first();
            payment.f["amount"] = QString::number(payment.i("amount") + by);
            db.save(payment);
            db.checkpointAndClose();
        };

        for (const int n : {1, 4}) {  // the note written, no file in place yet; three of the six in place
            const QString what = QString("killed at rename %1").arg(n);
            changePayment(123400);
            QCOMPARE(exportDying(root.path(), chosen, "rename", n), QString("killed"));
            QVERIFY(QDir().rename(chosen, chosen + " unplugged"));
            // The launch says which export waits for which folder, at each launch until it is there,
            // and the user keeps waiting.
            qputenv("QR_TEST_MESSAGES", "1");
            qputenv("QR_TEST_ANSWER", "Keep Waiting");
            const QString waiting = launchOn(root.path());
            qunsetenv("QR_TEST_ANSWER");
            qunsetenv("QR_TEST_MESSAGES");
            QVERIFY2(waiting.contains("question An interrupted export waits for its folder\nThe application ended "
                                      "while it was putting the files of an export in place in the folder \u201C" +
                                      QDir::toNativeSeparators(folder) + "\u201D. That folder is not there now (on a "
                                      "disk that is not plugged in, say), so some of its files may be new and some "
                                      "earlier ones. The export is settled at the first launch that finds the folder. "
                                      "If that folder is gone for good (deleted, or renamed), stop waiting for it: its "
                                      "files are then left as they are, wherever they are.\nStop Waiting or Keep "
                                      "Waiting: Keep Waiting\n"),
                     qPrintable(what + ": " + waiting));
            QVERIFY2(QFileInfo::exists(notes), qPrintable(what));
            QVERIFY(QDir().rename(chosen + " unplugged", chosen));

            changePayment(-123400);
            QCOMPARE(exportDying(root.path(), chosen, "rename", 0), QString("shown 1\n"));
            QMap<QString, QByteArray> newer;
            for (const QString& f : QB::fileNames()) newer[f] = held(folder).value(f);
            QCOMPARE(newer["payments.csv"], earlierPayments);
            QVERIFY2(held(folder) == newer, qPrintable(what + ": " + QStringList(held(folder).keys()).join(", ")));
            QVERIFY2(!QFileInfo::exists(notes), qPrintable(what));

            qputenv("QR_TEST_MESSAGES", "1");
            const QString launched = launchOn(root.path());
            qunsetenv("QR_TEST_MESSAGES");
            QVERIFY2(held(folder) == newer, qPrintable(what + ": " + QStringList(held(folder).keys()).join(", ")));
            QVERIFY2(launched.contains("companies 1\n") && !launched.contains("interrupted export"),
                     qPrintable(what + ": " + launched));
        }
    }

    // An export killed while its files go in place, whose folder the user then renamed for good: the
    // launch asks, and the user stops waiting for it. No later launch asks again, also once a folder
    // of that name is there again, and its files are left as the kill left them.
    void aWaitingExportCanBeLeftForGood()
    {
        QTemporaryDir root;
        QVERIFY(launchOn(root.path()).contains("companies 1\n"));
        const QString chosen = root.filePath("for the accountant");
        const QString notes = root.filePath("data/Tarnwick Software Online/qr-unfinished-saves");
        QCOMPARE(exportDying(root.path(), chosen, "rename", 4), QString("killed"));
        const QStringList made = QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QString folder = chosen + "/" + made.first();
        const QMap<QString, QByteArray> killed = held(folder);
        QVERIFY(QDir().rename(chosen, chosen + " renamed"));

        qputenv("QR_TEST_ANSWER", "Stop Waiting");
        const QString asked = launchOn(root.path());
        qunsetenv("QR_TEST_ANSWER");
        QVERIFY2(asked.contains("question An interrupted export waits for its folder\nStop Waiting or Keep Waiting: "
                                "Stop Waiting\n"),
                 qPrintable(asked));
        QVERIFY(!QFileInfo::exists(notes));
        const QString again = launchOn(root.path());
        QVERIFY2(again.contains("companies 1\n") && !again.contains("question") && !again.contains("alert"),
                 qPrintable(again));
        QVERIFY(QDir().rename(chosen + " renamed", chosen));
        const QString back = launchOn(root.path());
        QVERIFY2(back.contains("companies 1\n") && !back.contains("question") && !back.contains("alert"),
                 qPrintable(back));
        QVERIFY(held(folder) == killed);
    }

    // A note of a save that is a link to a pipe, or a pipe, never holds the launch: the window opens
    // with the book, and the notes go.
    void aNoteThatIsAPipeNeverHoldsTheLaunch()
    {
        QTemporaryDir root;
        const QString notes = root.filePath("data/Tarnwick Software Online/qr-unfinished-saves");
        QVERIFY(QDir().mkpath(notes));
        const QString pipe = root.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(pipe, notes + "/set-Link01"));
        QVERIFY(QFile::link(pipe, notes + "/Link02"));
        QCOMPARE(::mkfifo(QFile::encodeName(notes + "/Pipe03").constData(), 0600), 0);
        const QString launched = launchOn(root.path());
        QVERIFY2(launched.contains("companies 1\n"), qPrintable(launched));
        QVERIFY(!QFileInfo::exists(notes));
    }

    // A launch on an empty folder makes the sample company; a large book arrives whole, record for
    // record.
    void launchMakesTheSampleOnAnEmptyFolderAndReadsALargeBookWhole()
    {
        QTemporaryDir empty, large;
        const QString sample = launchOn(empty.path());
        QVERIFY2(sample.startsWith("font Inter, own 1\nwindow 1\nscreen screen:hub\nstore on the window's thread 1\ncompanies 1\ntasks "),
                 qPrintable(sample));

        const QString folder = large.path() + "/data/Tarnwick Software Online/Quarrow Zuz";
        QVERIFY(QDir().mkpath(folder));
        const QString words = QString("concrete footing rebar formwork \"north\" wall \u00e9t\u00e9 ").repeated(8);
        QString id;
        {
            DB db(folder + "/quarrow.sqlite");
            Rec company = Rec::make("company");
            company.company = company.id;
            company.f["name"] = "Large & Sons";
            QList<Rec> book{company};
            for (int i = 0; i < 60000; ++i) {
                Rec t = Rec::make("task");
                t.company = company.id;
                t.f["title"] = QString("Task %1 ").arg(i) + words;
                t.f["sort"] = QString::number(i);
                book << t;
            }
            id = book.at(45678).id;
            db.saveAll(book);
        }
        const QString said = launchOn(large.path(), id);
        QCOMPARE(said, QString("font Inter, own 1\nwindow 1\nscreen screen:hub\nstore on the window's thread 1\ncompanies 1\n"
                              "tasks 60000\ntitle Task 45677 ") + words + "\n");

        // Closed while the book is read: the application ends, and nothing in the data folder changed.
        const QStringList before = AppFixture::snapshot(folder);
        QCOMPARE(launchOn(large.path(), id, true), QString("closed\n"));
        QCOMPARE(AppFixture::snapshot(folder), before);

        // The same book damaged in its middle: what can be read is shown, and the problem is said
        // (the store says it on its first turn of the event loop, which it now takes on the
        // window's thread).
        {
            QFile file(folder + "/quarrow.sqlite");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() / 2 / 4096 * 4096));
            QVERIFY(file.write(QByteArray(64 * 1024, '\xa5')) == 64 * 1024);
        }
        const QString damaged = launchOn(large.path());
        QVERIFY2(damaged.startsWith("font Inter, own 1\nwindow 1\nscreen screen:hub\nstore on the window's thread 1\ncompanies 1\n"),
                 qPrintable(damaged));
        QVERIFY2(damaged.endsWith("alert Data File Problem\n"), qPrintable(damaged));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--second-copy") == 0) {
        TnAlert::setPresenter([](const QString& title, const QString& message) {
            std::printf("%s\n%s\n", title.toUtf8().constData(), message.toUtf8().constData());
            std::fflush(stdout);
        });
        return QrApp::run(argc, argv);
    }
    if (argc > 4 && qstrcmp(argv[1], "--restore-and-die-at") == 0)
        return restoreAndDie(argc, argv);
    if (argc > 4 && qstrcmp(argv[1], "--export-and-die-at") == 0)
        return exportAndDie(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--launch-and-say") == 0) {
        sayAfterLaunch = true;
        // "N FOLDER": killed at the N-th rename in FOLDER, while the launch settles what is there.
        if (const QByteArray at = qgetenv("QR_TEST_DIE_AT_RENAME"); !at.isEmpty())
            DiskFault::dieAt(at.left(at.indexOf(' ')).toInt(), {QFile::decodeName(at.mid(at.indexOf(' ') + 1))}, {"rename"});
        // With QR_TEST_MESSAGES set, each alert's message too, on the line after its title.
        TnAlert::setPresenter([](const QString& title, const QString& message) {
            std::printf("alert %s\n", title.toUtf8().constData());
            if (qEnvironmentVariableIsSet("QR_TEST_MESSAGES"))
                std::printf("%s\n", message.toUtf8().constData());
            std::fflush(stdout);
        });
        // With QR_TEST_ANSWER set, a question is answered with that button (else cancelled), and
        // written out as an alert is, with its buttons and the answer.
        std::optional<TnSystem::ScopedAnswers> answers;
        if (qEnvironmentVariableIsSet("QR_TEST_ANSWER")) {
            answers.emplace();
            (*answers)->confirm = [](const TnSystem::Confirmation& c) {
                const QString answer = qEnvironmentVariable("QR_TEST_ANSWER");
                std::printf("question %s\n", c.title.toUtf8().constData());
                if (qEnvironmentVariableIsSet("QR_TEST_MESSAGES"))
                    std::printf("%s\n", c.message.toUtf8().constData());
                std::printf("%s or %s: %s\n", c.accept.toUtf8().constData(), c.cancel.toUtf8().constData(),
                            answer.toUtf8().constData());
                std::fflush(stdout);
                return answer == c.accept;
            };
        }
        return QrApp::run(argc, argv);
    }
    QApplication app(argc, argv);
    TestInstance t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_instance.moc"
