// SIGTERM (a logout or a shutdown), SIGINT (Ctrl+C in a terminal) and SIGHUP (a closed terminal)
// end the application as its Quit does. During Back Up Everything or Restore From Backup they stop
// the work as Cancel does: no archive nor temporary file is left, no unpacked folder, the data as it
// was; what stopped it is said in the log (nobody is made to press OK while the system ends the
// program), and the program then ends by itself. While a picture is read for a document they stop
// the reading as Cancel does, without waiting for the reader. Outside long work the application
// quits as its Quit does and lets go of its data folder.
// Whatever is up when the signal comes (the notice that says how a stopped backup or restore
// ended, a question, the alert of a second copy that finds the first running), the program ends
// within a second through the application's own quit, with what it must write written and the
// data folder let go; nothing waits for a button.
// The program under test is this one started again: "--backup" and "--restore" run the menu's
// action on the data folder of their environment and say when the progress window is up, then
// how often they quit; "--paste" pastes a picture that its reader does not answer for, and says
// the same; "--launch" runs the whole application and says when its window holds the
// book, or, with a state to reach ("--launch STATE PATH"), works it as a user would and says
// when that state is up.
#include "app/mainwindow.h"
#include "app/qrapp.h"
#include "app_fixture.h"
#include "diskfault.h"
#include "exchange/backup.h"
#include "kit/tnconfirm.h"
#include "kit/tnsystem.h"
#include "output/picturereader.h"
#include "output/richtext.h"
#include "store/db.h"
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QBuffer>
#include <QFileDialog>
#include <QMap>
#include <QMimeData>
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

// "--paste READER": a picture pasted into a document, read by the reader program given (one that
// answers nothing, as one busy with a picture for its whole time); says when the progress window
// is up, then how often it quits.
int pasteSlowly(int argc, char** argv)
{
    QApplication app(argc, argv);
    TnSystem::quitOnSignals();
    TnSystem::ScopedAnswers a;
    PictureReader::setProgram(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    RichTextView view(dir.filePath("body.html"), nullptr);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QMimeData pasted;
    pasted.setData("image/png", png);
    sayWhenUp([] { return QApplication::activeModalWidget() != nullptr; });
    view.insertFromMimeData(&pasted);
    say(QStringLiteral("quits %1").arg(a->quits));
    return 0;
}

bool launching = false;
// "--launch STATE PATH": the state to reach, and the backup's target or the restore's archive.
QString state, statePath;
// The record the launched program saves once its window is open, which its end must leave written.
const char* const kEditId = "5E1A7ED0-0000-4000-8000-00000000ED17";

// Works the launched application into `state` as a user would, and says "up" once it is there:
// "idle" (the window open), "question" (Restore From Backup's first question up), "backup" and
// "restore" (the work cancelled, and the notice that says so up), "second" (the alert of a copy
// that finds the data folder held up, before the main loop).
void reach()
{
    auto* poll = new QTimer(qApp);
    auto stage = std::make_shared<int>(0);  // 0: waiting for the window, 1: at work, 2: up
    auto cancelled = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, qApp, [stage, cancelled] {
        QWidget* modal = QApplication::activeModalWidget();
        if (state == "second") {
            if (modal && *stage == 0) {
                *stage = 2;
                say("up");
            }
            return;
        }
        if (*stage == 0) {
            if (!QrApp::mainWindow() || !QrApp::mainWindow()->isOpen())
                return;
            Rec edit = Rec::make("task");
            edit.id = kEditId;
            edit.company = "C1";
            edit.f["title"] = "Typed before the signal";
            DB::shared().save(edit);
            *stage = 1;
            if (state == "idle") {
                *stage = 2;
                say("up");
            } else {
                QTimer::singleShot(0, qApp, state == "backup" ? &Backup::backupAll : &Backup::restore);
            }
            return;
        }
        if (*stage != 1 || !modal)
            return;
        if (auto* picker = qobject_cast<QFileDialog*>(modal)) {
            picker->selectFile(statePath);
            static_cast<QDialog*>(picker)->accept();  // its Save or Open
        } else if (auto* box = qobject_cast<TnConfirmDialog*>(modal)) {
            if (state == "restore" && !*cancelled) {
                box->accept();  // "Choose Backup…"
                return;
            }
            *stage = 2;
            say("up");
        } else if (auto* progress = qobject_cast<QDialog*>(modal); progress && !*cancelled) {
            *cancelled = true;
            progress->reject();  // its Cancel
        }
    });
    poll->start(20);
}

void sayWhenLaunched()
{
    if (!launching)
        return;
    if (!state.isEmpty())
        reach();
    else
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

    // How a program sent a signal ended.
    struct Ending {
        QString failed;  // why it did not end by itself ("never up", "did not end", "ended by the signal")
        int code = -1;   // its exit code
        qint64 ms = -1;  // from the signal to its end
        QString said;    // what it said after "up" (its log too)
    };

    // Runs this program with `args` on the data under root, sends it `signal` once it says "up",
    // and waits at most `waitMs` for it to end.
    Ending signalOnceUp(const QStringList& args, int signal, int waitMs = 60000)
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
        Ending end;
        if (!said.contains("up\n")) {
            child.kill();
            child.waitForFinished();
            end.failed = "never up: " + QString::fromUtf8(said + child.readAllStandardOutput());
            return end;
        }
        QElapsedTimer since;
        since.start();
        ::kill(pid_t(child.processId()), signal);
        const bool ended = child.waitForFinished(waitMs);
        end.ms = since.elapsed();
        said += child.readAllStandardOutput();
        end.said = QString::fromUtf8(said.mid(said.indexOf("up\n") + 3));
        if (!ended) {
            child.kill();
            child.waitForFinished();
            end.failed = QStringLiteral("did not end");
        } else if (child.exitStatus() != QProcess::NormalExit) {
            end.failed = QStringLiteral("ended by the signal");
        }
        end.code = child.exitCode();
        return end;
    }

    // What the program said after "up", or why it did not end well ("FAILED: ...").
    QString signalledOnceUp(const QStringList& args, int signal)
    {
        const Ending end = signalOnceUp(args, signal);
        if (!end.failed.isEmpty())
            return "FAILED: " + end.failed;
        if (end.code != 0)
            return QStringLiteral("FAILED: ended with %1").arg(end.code);
        return end.said;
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

    // While a picture is read for a document (pasted), a signal stops the reading at once, as
    // Cancel does, and the program ends within a second; the reader is not waited for. It was
    // waited for until the reader's clock ran out (a minute and a half).
    void aSignalStopsAPictureBeingRead()
    {
        QTemporaryDir reader;
        const QString program = reader.filePath(PictureReader::programName);
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexec sleep 60\n");
        }
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const Ending end = signalOnceUp({"--paste", program}, SIGTERM, 5000);
        QVERIFY2(end.failed.isEmpty(), qPrintable(end.failed + ": " + end.said));
        QVERIFY2(end.ms < 1000, qPrintable(QString("ended %1 ms after the signal").arg(end.ms)));
        QCOMPARE(end.code, 0);
        QVERIFY2(end.said.endsWith("quits 1\n"), qPrintable(end.said));
    }

    // Outside long work a signal is a quit, whatever is up: the application ends normally within a
    // second, its edits written, and lets go of its data folder. Nothing waits for a button: not
    // the notice that says how a stopped backup or restore ended, not a question, not the alert of
    // a second copy, which comes before the main loop (that copy ends leaving the data and the
    // first copy's lock as they were).
    void aSignalEndsTheProgramWhateverIsUp_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("state");
        for (const char* state : {"idle", "question", "backup", "restore", "second"})
            for (const auto& s : kSignals)
                QTest::addRow("%s, %s", state, s.name) << s.number << QString(state);
    }
    void aSignalEndsTheProgramWhateverIsUp()
    {
        QFETCH(int, signal);
        QFETCH(QString, state);
        QTemporaryDir out;
        QString path = out.filePath("backup.zip");
        if (state == "restore")
            QCOMPARE(Backup::writeArchive(data, path), QString());
        // The first copy, for the second.
        QLockFile first(data + "/quarrow.lock");
        if (state == "second")
            QVERIFY(first.tryLock(0));
        const QMap<QString, QByteArray> before = held(data);

        const Ending end = signalOnceUp({"--launch", state, path}, signal, 5000);
        QVERIFY2(end.failed.isEmpty(), qPrintable(end.failed + ": " + end.said));
        QVERIFY2(end.ms < 1000, qPrintable(QString("ended %1 ms after the signal").arg(end.ms)));
        // What the next launch is told is what still holds then: how the stopped work ended, never
        // that another copy runs (the next launch, that copy gone, said it was running and stayed).
        QSettings kept(root.filePath("config/Tarnwick Software Online/Quarrow Zuz.conf"), QSettings::IniFormat);
        const QStringList untold = kept.value("alerts/untold").toStringList();
        kept.remove("alerts/untold");
        if (state == "backup" || state == "restore")
            QCOMPARE(untold.value(0), state == "backup" ? QString("Backup stopped") : QString("Restore stopped"));
        else
            QVERIFY2(untold.isEmpty(), qPrintable(untold.join(" | ")));
        if (state == "second") {
            QCOMPARE(end.code, 1);
            QVERIFY(held(data) == before);
            QVERIFY(first.isLocked());
            return;
        }
        QCOMPARE(end.code, 0);
        QVERIFY(!QFile::exists(data + "/quarrow.lock"));
        // Nothing of the stopped work is left.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                 state == "restore" ? QStringList{"backup.zip"} : QStringList());
        DB reread(data + "/quarrow.sqlite");
        const std::optional<Rec> edit = reread.get(kEditId);
        QVERIFY(edit.has_value());
        QCOMPARE(edit->s("title"), QString("Typed before the signal"));
        reread.remove(kEditId);
        reread.checkpointAndClose();
    }
};

int main(int argc, char** argv)
{
    if (argc > 2 && (qstrcmp(argv[1], "--backup") == 0 || qstrcmp(argv[1], "--restore") == 0))
        return runSlowly(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--paste") == 0)
        return pasteSlowly(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--launch") == 0) {
        launching = true;
        if (argc > 3) {
            state = QString::fromLocal8Bit(argv[2]);
            statePath = QString::fromLocal8Bit(argv[3]);
            // Slow enough for Cancel to come while the work runs.
            if (state == "backup" || state == "restore")
                DiskFault::slow(20, state == "backup" ? QFileInfo(statePath).fileName() : QStringLiteral("qr-restore-"));
        }
        return QrApp::run(argc, argv);
    }
    AppFixture::isolate();
    QApplication app(argc, argv);
    TstSignals t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_signals.moc"
