// SIGTERM (a logout or a shutdown), SIGINT (Ctrl+C in a terminal) and SIGHUP (a closed terminal)
// end the application as its Quit does. During Back Up Everything or Restore From Backup they stop
// the work as Cancel does: no archive nor temporary file is left, no unpacked folder, the data as it
// was; what stopped it is said in the log (nobody is made to press OK while the system ends the
// program), and the program then ends by itself. Outside long work the application quits as its
// Quit does and lets go of its data folder.
// The program under test is this one started again: "--backup" and "--restore" run the menu's
// action on the data folder of their environment and say when the progress window is up, then
// how often they quit; "--launch" runs the whole application and says when its window holds the
// book.
#include "app/mainwindow.h"
#include "app/qrapp.h"
#include "app_fixture.h"
#include "diskfault.h"
#include "exchange/backup.h"
#include "kit/tnsystem.h"
#include "store/db.h"
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Says "up" once, when `up` first holds.
void sayWhenUp(const std::function<bool()>& up)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, up] {
        if (!up())
            return;
        say("up");
        poll->deleteLater();
    });
    poll->start(20);
}

// "--backup TARGET" and "--restore ARCHIVE": the menu's action, slowed down, on this environment's data.
int runSlowly(int argc, char** argv)
{
    QApplication app(argc, argv);
    TnSystem::quitOnSignals();
    const bool backup = qstrcmp(argv[1], "--backup") == 0;
    const QString path = QString::fromLocal8Bit(argv[2]);
    QLockFile lock(QrApp::lockPath());
    if (!QrApp::claimDataFolder(lock))
        return 3;
    TnSystem::ScopedAnswers a;
    a->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
    a->confirm = [](const TnSystem::Confirmation&) { return true; };
    a->openFile = [&](const QString&, const QString&) { return path; };
    DiskFault::slow(20, backup ? QFileInfo(path).fileName() : QStringLiteral("qr-restore-"));
    sayWhenUp([] { return QApplication::activeModalWidget() != nullptr; });
    backup ? Backup::backupAll() : Backup::restore();
    say(QStringLiteral("quits %1").arg(a->quits));
    return 0;
}

bool launching = false;
void sayWhenLaunched()
{
    if (launching)
        sayWhenUp([] { return QrApp::mainWindow() && QrApp::mainWindow()->isOpen(); });
}
Q_COREAPP_STARTUP_FUNCTION(sayWhenLaunched)

const struct {
    int number;
    const char* name;
    const char* why;
} kSignals[] = {
    {SIGTERM, "SIGTERM", "the system asked the application to end (SIGTERM)"},
    {SIGINT, "SIGINT", "the application was interrupted (SIGINT)"},
    {SIGHUP, "SIGHUP", "the application's terminal or session closed (SIGHUP)"},
};

}  // namespace

// What the folder holds: each file's path under it and its bytes; the lock and the store's side
// files are a running copy's, not data.
QMap<QString, QByteArray> held(const QString& folder)
{
    QMap<QString, QByteArray> in;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith("/quarrow.lock") || path.endsWith("-shm") || path.endsWith("-wal"))
            continue;
        QFile f(path);
        in[path.mid(folder.size())] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
    }
    return in;
}

class TstSignals : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString data;

    // Runs this program with `args` on the data under root, sends it `signal` once it says "up";
    // what it said after that (its log too), or why it did not end well ("FAILED: ...").
    QString signalledOnceUp(const QStringList& args, int signal)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", root.filePath("data"));
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), args);
        QByteArray said;
        while (!said.contains("up\n") && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        if (!said.contains("up\n")) {
            child.kill();
            child.waitForFinished();
            return "FAILED: never up: " + QString::fromUtf8(said + child.readAllStandardOutput());
        }
        ::kill(pid_t(child.processId()), signal);
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            return QStringLiteral("FAILED: did not end");
        }
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return QStringLiteral("FAILED: ended by the signal, or with %1").arg(child.exitCode());
        said += child.readAllStandardOutput();
        return QString::fromUtf8(said.mid(said.indexOf("up\n") + 3));
    }

private slots:
    void initTestCase()
    {
        // The data of the programs started: a store with a company, and a few megabytes that do not
        // pack smaller, so that a slow disk keeps the work running.
        data = root.filePath("data/Tarnwick Software Online/Quarrow Zuz");
        QVERIFY(QDir().mkpath(data + "/files/C1"));
        {
            DB db(data + "/quarrow.sqlite");
            db.add("company", {}, {}, {{"name", "Signalled Co"}}, QString("C1"));
            db.checkpointAndClose();
        }
        QByteArray noise(3 << 20, Qt::Uninitialized);
        QRandomGenerator(53).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QFile survey(data + "/files/C1/survey.bin");
        QVERIFY(survey.open(QIODevice::WriteOnly));
        survey.write(noise);
    }

    void aSignalStopsABackupOrARestoreThenTheProgramEnds_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("backup");
        for (const auto& s : kSignals) {
            QTest::addRow("backup, %s", s.name) << s.number << QString(s.why) << true;
            QTest::addRow("restore, %s", s.name) << s.number << QString(s.why) << false;
        }
    }
    void aSignalStopsABackupOrARestoreThenTheProgramEnds()
    {
        QFETCH(int, signal);
        QFETCH(QString, why);
        QFETCH(bool, backup);
        const QString parent = QFileInfo(data).absolutePath();
        QTemporaryDir out;
        const QString archive = out.filePath("backup.zip");
        if (!backup)
            QCOMPARE(Backup::writeArchive(data, archive), QString());
        const QMap<QString, QByteArray> before = held(data);
        const QStringList beside = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const QString said = signalledOnceUp({backup ? "--backup" : "--restore", archive}, signal);
        const QString told = backup ? QString("Backup stopped: The backup was stopped because %1. No archive was made.\n")
                                    : QString("Restore stopped: The restore was stopped because %1. Your data is unchanged.\n");
        QVERIFY2(said.contains(told.arg(why)), qPrintable(said));
        QVERIFY2(said.endsWith("quits 1\n"), qPrintable(said));
        // Nothing left: no archive nor its temporary file, no unpacked folder, no note of either.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), backup ? QStringList() : QStringList{"backup.zip"});
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beside);
        QVERIFY(held(data) == before);
        // Nobody could be made to press OK as the system ended it: the next launch tells it.
        QSettings kept(root.filePath("config/Tarnwick Software Online/Quarrow Zuz.conf"), QSettings::IniFormat);
        const QString message = told.arg(why).chopped(1);
        QCOMPARE(kept.value("alerts/untold").toStringList(),
                 (QStringList{message.section(": ", 0, 0), message.section(": ", 1)}));
        kept.remove("alerts/untold");
    }

    // Outside long work a signal is a quit: the application ends normally (its edits written, as at
    // any quit) and lets go of its data folder.
    void aSignalQuitsTheApplication_data()
    {
        QTest::addColumn<int>("signal");
        for (const auto& s : kSignals)
            QTest::addRow("%s", s.name) << s.number;
    }
    void aSignalQuitsTheApplication()
    {
        QFETCH(int, signal);
        const QString said = signalledOnceUp({"--launch"}, signal);
        QVERIFY2(!said.startsWith("FAILED"), qPrintable(said));
        QVERIFY(!QFile::exists(data + "/quarrow.lock"));
    }
};

int main(int argc, char** argv)
{
    if (argc > 2 && (qstrcmp(argv[1], "--backup") == 0 || qstrcmp(argv[1], "--restore") == 0))
        return runSlowly(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--launch") == 0) {
        launching = true;
        return QrApp::run(argc, argv);
    }
    AppFixture::isolate();
    QApplication app(argc, argv);
    TstSignals t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_signals.moc"
