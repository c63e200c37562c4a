// A real screen reader beside the program: the screen reader Debian ships runs on the test's own X
// display, session bus and accessibility bus, as it runs in a user's desktop, and reads the program
// while the program is used by keys as a person uses it: screens switched about a second apart,
// round after round, a record made, typed into and left, its Delete question opened and answered
// both ways, Help opened and closed. The reader reads each event's source after the event was
// queued, often after a screen switch has destroyed it: the program must answer every such read and
// live, the reader too, and the program ends normally when asked to quit. And the reader, which
// speaks here with no speech server (its log holds all it says), says what a sighted user sees
// appear as the keys change a value: an amount refused, a pay application approved, a line added.
// The program is this one started again with "--launch": the whole application, which says when
// its window holds the book and, from then on, each screen it shows, each window it opens or closes
// and where the keyboard goes, so that each key is sent once the one before has acted.
#include "app/mainwindow.h"
#include "app/qrapp.h"
#include "shell/nav.h"
#include "store/db.h"
#include "../xdisplay/xdisplay.h"
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString nameOf(QWidget* w)
{
    QAccessibleInterface* i = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return i && i->isValid() ? i->text(QAccessible::Name).simplified() : QString();
}

// "--launch": once the main window holds the book, says "up" and its window, then "screen" and the
// module of each screen shown, "shown"/"gone" with the X window and title of each window opened or
// closed, and "focus" with the name of what takes the keyboard.
bool launching = false;
void tellWhatHappens()
{
    if (!launching)
        return;
    auto* poll = new QTimer(qApp);
    auto up = std::make_shared<bool>(false);
    auto windows = std::make_shared<QHash<WId, QString>>();
    QObject::connect(poll, &QTimer::timeout, qApp, [up, windows] {
        if (!*up) {
            QrMainWindow* w = QrApp::mainWindow();
            if (!w || !w->isOpen())
                return;
            *up = true;
            windows->insert(w->winId(), w->windowTitle());
            say(QStringLiteral("up %1").arg(w->winId()));
            QObject::connect(&Nav::shared(), &Nav::moduleChanged, qApp,
                             [] { say("screen " + Nav::shared().module()); });
            QObject::connect(qApp, &QApplication::focusChanged, qApp,
                             [](QWidget*, QWidget* now) { say("focus " + nameOf(now)); });
            return;
        }
        QHash<WId, QString> now;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowType() != Qt::ToolTip)
                now.insert(top->winId(), top->windowTitle());
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (!windows->contains(it.key()))
                say(QStringLiteral("shown %1 %2").arg(it.key()).arg(it.value()));
        for (auto it = windows->cbegin(); it != windows->cend(); ++it)
            if (!now.contains(it.key()))
                say(QStringLiteral("gone %1 %2").arg(it.key()).arg(it.value()));
        *windows = now;
    });
    poll->start(50);
}
Q_COREAPP_STARTUP_FUNCTION(tellWhatHappens)

// A child that dies with the test, whatever ends the test.
void diesWithParent(QProcess& p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void end(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
}

}  // namespace

class TstOrca : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    QProcessEnvironment env_;
    QProcess bus_, launcher_, reader_, program_;
    QString said_;      // what the program said, line by line
    qsizetype heard_ = 0;  // how much of it a step has looked at
    QStringList steps_; // the keys sent so far, for the failure messages
    QString main_;      // the main window's X window

    QString readerLog() const { return root_.filePath("reader.log"); }
    QByteArray readerLogged() const
    {
        QFile log(readerLog());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Why the program or the reader is no longer there, or "".
    QString gone()
    {
        program_.waitForReadyRead(0);
        said_ += QString::fromUtf8(program_.readAllStandardOutput());
        if (program_.state() == QProcess::NotRunning)
            return QStringLiteral("the program %1 %2 after: %3\n%4")
                .arg(program_.exitStatus() == QProcess::CrashExit ? "died by signal" : "exited with")
                .arg(program_.exitCode())
                .arg(steps_.join(", "), QString::fromUtf8(program_.readAllStandardError()).right(600));
        if (reader_.state() == QProcess::NotRunning)
            return QStringLiteral("the reader ended (code %1) after: %2\n%3")
                .arg(reader_.exitCode())
                .arg(steps_.join(", "), QString::fromUtf8(reader_.readAll()).right(600));
        return {};
    }

    // Waits until the program says a line starting with `expected` (after what earlier steps
    // looked at); that line, or "" and why in `why`.
    QString awaitLine(const QString& expected, QString* why, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        while (true) {
            if (const QString g = gone(); !g.isEmpty()) {
                *why = g;
                return {};
            }
            qsizetype from = heard_;
            while (true) {
                const qsizetype nl = said_.indexOf(u'\n', from);
                if (nl < 0)
                    break;
                const QString line = said_.mid(from, nl - from);
                from = nl + 1;
                if (line.startsWith(expected)) {
                    heard_ = from;
                    return line;
                }
            }
            if (deadline.hasExpired()) {
                *why = QStringLiteral("the program never said \"%1\" after: %2; it said:\n%3")
                           .arg(expected, steps_.join(", "), said_.mid(heard_).right(600));
                return {};
            }
            program_.waitForReadyRead(100);
        }
    }

    // Runs xdotool with `args`; "" or why it failed.
    QString xdotool(const QStringList& args)
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), args);
        if (!x.waitForFinished(20000)) {
            x.kill();
            x.waitForFinished();
            return "xdotool " + args.join(u' ') + " did not finish";
        }
        if (x.exitStatus() != QProcess::NormalExit || x.exitCode() != 0)
            return "xdotool " + args.join(u' ') + " failed: " + QString::fromUtf8(x.readAllStandardError());
        return {};
    }

    // Gives the keyboard to the X window, as a window manager does when a window opens or one above
    // it closes (the test's display has none).
    QString focus(const QString& window) { return xdotool({"windowfocus", "--sync", window}); }

    // Presses `keys` (xdotool's names, or text to type when `typing`), waits until the program says
    // `expected` (nothing when empty), then `pause` ms more, a person's pace, in which the reader
    // reads what changed. The line said, or "" and why in `why`.
    QString step(const QString& keys, const QString& expected, QString* why, int pause = 500, bool typing = false)
    {
        steps_ << keys;
        if (const QString g = gone(); !g.isEmpty()) {
            *why = g;
            return {};
        }
        if (const QString failed = typing ? xdotool({"type", "--delay", "120", keys})
                                          : xdotool({"key", "--delay", "80", keys});
            !failed.isEmpty()) {
            *why = failed;
            return {};
        }
        QString line = expected.isEmpty() ? QStringLiteral("-") : awaitLine(expected, why);
        if (line.isEmpty())
            return {};
        QTest::qWait(pause);
        if (const QString g = gone(); !g.isEmpty()) {
            *why = g;
            return {};
        }
        return line;
    }

    // Presses `key` until the keyboard reaches a control named `name`, at most `most` times; the
    // line said, or "" and why in `why`. A key's move can come late (the reader holds the keys it
    // is given): after each, the program is waited on until it says where the keyboard went and
    // then says nothing more for a moment.
    QString reach(const QString& name, const QString& key, int most, QString* why)
    {
        const QString wanted = "focus " + name;
        QTest::qWait(300);
        QString at = lastFocus();
        for (int i = 0; i < most && at != wanted; ++i) {
            steps_ << key;
            if (const QString g = gone(); !g.isEmpty()) {
                *why = g;
                return {};
            }
            if (const QString failed = xdotool({"key", key}); !failed.isEmpty()) {
                *why = failed;
                return {};
            }
            QString moved;
            for (QDeadlineTimer deadline(10000); moved.isEmpty() && !deadline.hasExpired();) {
                program_.waitForReadyRead(100);
                moved = lastFocus();
            }
            for (QString more = moved; !more.isEmpty();) {
                moved = more;
                QTest::qWait(250);
                more = lastFocus();
            }
            if (!moved.isEmpty())
                at = moved;
        }
        if (at == wanted)
            return at;
        *why = QStringLiteral("the keyboard never reached \"%1\" (it is at \"%2\") after: %3")
                   .arg(name, at, steps_.join(", "));
        return {};
    }

    // The last "focus" line the program said since what earlier steps looked at, or ""; all it said
    // is then looked at.
    QString lastFocus()
    {
        gone();
        QString last;
        for (qsizetype nl = said_.indexOf(u'\n', heard_); nl >= 0; nl = said_.indexOf(u'\n', heard_)) {
            const QString line = said_.mid(heard_, nl - heard_);
            if (line.startsWith(QLatin1String("focus ")))
                last = line;
            heard_ = nl + 1;
        }
        return last;
    }

    // Whether the reader says `words` (the start of what it speaks) within 20 s.
    bool speaks(const QByteArray& words)
    {
        return QTest::qWaitFor([&] { return readerLogged().contains("SPEECH OUTPUT: '" + words); }, 20000);
    }

    // Starts the program, gives its window the keyboard and waits until the reader speaks it.
    QString launch()
    {
        program_.setProcessEnvironment(env_);
        diesWithParent(program_);
        said_.clear();
        heard_ = 0;
        steps_.clear();
        const qsizetype spoken = readerLogged().count("SPEECH OUTPUT: 'KOVA Quarrow Zuz frame");
        program_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--launch")});
        QString why;
        const QString up = awaitLine(QStringLiteral("up "), &why, 120000);
        if (up.isEmpty())
            return why;
        main_ = up.section(u' ', 1);
        // The reader reads the program: it speaks the window once it has the keyboard.
        if (!focus(main_).isEmpty())
            return QStringLiteral("the main window did not take the keyboard");
        if (!QTest::qWaitFor(
                [&] { return readerLogged().count("SPEECH OUTPUT: 'KOVA Quarrow Zuz frame") > spoken; }, 60000))
            return QStringLiteral("the reader never spoke the program's window");
        return {};
    }

    // Quits the program by its key: it ends normally, the reader lives on.
    void quit()
    {
        QVERIFY2(gone().isEmpty(), qPrintable(gone()));
        QVERIFY2(focus(main_).isEmpty(), "the main window did not take the keyboard back");
        steps_ << "ctrl+q";
        QVERIFY(xdotool({"key", "ctrl+q"}).isEmpty());
        QVERIFY2(program_.waitForFinished(60000), "the program did not quit");
        QVERIFY2(program_.exitStatus() == QProcess::NormalExit && program_.exitCode() == 0, qPrintable(gone()));
        QTest::qWait(1000);
        QVERIFY2(reader_.state() == QProcess::Running, qPrintable("the reader ended: " + QString::fromUtf8(reader_.readAll())));
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("orca")).isEmpty())
            QSKIP("The screen reader (Debian's package orca) is not installed: scripts/setup.sh --tests installs it.");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is not installed (scripts/setup.sh --tests installs it)");
        QVERIFY2(QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")),
                 "at-spi-bus-launcher is not installed (scripts/setup.sh --tests installs at-spi2-core)");
        QVERIFY2(XDisplay::start(), "Xvfb did not start");
        // A home, data, settings and runtime folder of the session's own: the reader's settings and
        // the program's data start fresh (a first launch builds the sample company).
        for (const char* d : {"home", "data", "config", "cache", "runtime"})
            QVERIFY(QDir().mkpath(root_.filePath(d)));
        QVERIFY(QFile::setPermissions(root_.filePath("runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", root_.filePath("home"));
        env_.insert("XDG_DATA_HOME", root_.filePath("data"));
        env_.insert("XDG_CONFIG_HOME", root_.filePath("config"));
        env_.insert("XDG_CACHE_HOME", root_.filePath("cache"));
        env_.insert("XDG_RUNTIME_DIR", root_.filePath("runtime"));
        for (const char* v : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                              "QT_ACCESSIBILITY", "NO_AT_BRIDGE", "SESSION_MANAGER"})
            env_.remove(v);

        // The session's bus; what is started on it (the accessibility bus's launcher, the settings
        // service) ends with it.
        bus_.setProcessEnvironment(env_);
        diesWithParent(bus_);
        bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY2(bus_.waitForStarted(), "dbus-daemon did not start (scripts/setup.sh --tests installs it)");
        QVERIFY(QTest::qWaitFor([this] { return bus_.canReadLine(); }, 10000));
        env_.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus_.readLine()).trimmed());

        launcher_.setProcessEnvironment(env_);
        diesWithParent(launcher_);
        launcher_.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {"--launch-immediately"});
        QVERIFY(launcher_.waitForStarted());

        // The reader, once it listens on the accessibility bus.
        reader_.setProcessEnvironment(env_);
        reader_.setProcessChannelMode(QProcess::MergedChannels);
        diesWithParent(reader_);
        reader_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORCA_RUN), readerLog()});
        QVERIFY(reader_.waitForStarted());
        const bool listening = QTest::qWaitFor(
            [this] {
                return reader_.state() == QProcess::NotRunning || readerLogged().contains("ORCA: Starting ATSPI registry.");
            },
            60000);
        QVERIFY2(listening && reader_.state() == QProcess::Running,
                 qPrintable("the reader did not start: " + QString::fromUtf8(reader_.readAll())));
    }

    void cleanupTestCase()
    {
        end(program_);
        end(reader_);
        end(launcher_);
        end(bus_);
        XDisplay::stop();
    }

    void theProgramAndTheReaderLiveThroughAWorkingSession()
    {
        QString why = launch();
        QVERIFY2(why.isEmpty(), qPrintable(why));

        const QString question = QStringLiteral("Delete this contact?");
        const int rounds = 3;
        int kept = 0;
        for (int r = 0; r < rounds; ++r) {
            QVERIFY2(focus(main_).isEmpty(), "the main window did not take the keyboard");
            // Screens switched about a second apart; each switch destroys the screen before it (the
            // record's editor too).
            QVERIFY2(!step("ctrl+2", "screen projects", &why, 1000).isEmpty(), qPrintable(why));
            QVERIFY2(!step("ctrl+1", "screen hub", &why, 1000).isEmpty(), qPrintable(why));
            QVERIFY2(!step(QStringLiteral("ctrl+%1").arg(5 + r), "screen ", &why, 1000).isEmpty(), qPrintable(why));
            QVERIFY2(!step("ctrl+3", "screen contacts", &why, 1000).isEmpty(), qPrintable(why));
            // A record made and named; the keyboard is in its name.
            QVERIFY2(!step("ctrl+n", "focus Name", &why).isEmpty(), qPrintable(why));
            QVERIFY2(!step("Smith Hall", "", &why, 500, true).isEmpty(), qPrintable(why));
            // Its Delete question, answered Cancel (Escape) or Delete by turns.
            QVERIFY2(!step("shift+Tab", "focus Delete", &why).isEmpty(), qPrintable(why));
            const QString asked = step("space", "shown ", &why, 1000);
            QVERIFY2(asked.endsWith(question), qPrintable(why + asked));
            QVERIFY2(focus(asked.section(u' ', 1, 1)).isEmpty(), "the question did not take the keyboard");
            if (r % 2 == 1) {
                QVERIFY2(!step("Tab", "focus Delete", &why).isEmpty(), qPrintable(why));
                QVERIFY2(!step("space", "gone ", &why).isEmpty(), qPrintable(why));
            } else {
                QVERIFY2(!step("Escape", "gone ", &why).isEmpty(), qPrintable(why));
                ++kept;
            }
            // Help opened from the main window and closed.
            QVERIFY2(focus(main_).isEmpty(), "the main window did not take the keyboard back");
            const QString help = step("F1", "shown ", &why, 1000);
            QVERIFY2(help.endsWith(" Help"), qPrintable(why + help));
            QVERIFY2(focus(help.section(u' ', 1, 1)).isEmpty(), "Help did not take the keyboard");
            QVERIFY2(!step("Escape", "gone ", &why).isEmpty(), qPrintable(why));
        }

        // Quit, with the reader still reading: the program ends normally, the reader lives on.
        quit();
        if (QTest::currentTestFailed())
            return;

        // The reader went on reading the windows opened on the way: the question or Help, by its role
        // and the name the program gives it. (A reader far behind the flood of events of each switch
        // drops some of them, on a busy machine all of one kind; what it reads of the rest it asks of
        // the program, which is what this test is about.)
        const QByteArray logged = readerLogged();
        const QByteArray asked = "[dialog | " + question.toUtf8() + "]", help = "[frame | KOVA Quarrow Zuz Help]";
        QVERIFY2(logged.contains(asked) || logged.contains(help), "the reader read neither the question nor Help");

        // What was typed is kept: a record for each question answered Cancel.
        DB db(root_.filePath("data/Tarnwick Software Online/Quarrow Zuz/quarrow.sqlite"));
        int named = 0;
        for (const Rec& r : db.recs())
            named += r.kind == "contact" && r.s("name") == "Smith Hall";
        QCOMPARE(named, kept);
    }

    // What a sighted user sees appear as the keys change a value is heard as it appears: an amount
    // refused (the box keeps the keyboard, the message comes up under it), a pay application
    // approved (the notice that locks it), a line added (the keyboard in its first box).
    void theReaderHearsRefusalsApprovalsAndNewLines()
    {
        QString why = launch();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(!step("ctrl+2", "screen projects", &why, 1000).isEmpty(), qPrintable(why));
        QVERIFY2(!step("ctrl+1", "screen hub", &why, 1000).isEmpty(), qPrintable(why));
        // The rail's Pay Apps, from the hub's first control back through the rail; the first project.
        QVERIFY2(!reach("Pay Apps (AIA)", "shift+Tab", 60, &why).isEmpty(), qPrintable(why));
        QVERIFY2(!step("space", "screen payapps", &why, 1000).isEmpty(), qPrintable(why));
        QVERIFY2(!step("space", "focus ", &why, 1000).isEmpty(), qPrintable(why));

        // An amount that does not read, typed into the first line's box.
        QVERIFY2(!reach("Line 1 31-000 Earthwork: This period", "Tab", 20, &why).isEmpty(), qPrintable(why));
        QVERIFY2(!step("abc", "", &why, 500, true).isEmpty(), qPrintable(why));
        QVERIFY2(speaks("notification Not a valid amount. "), "the reader never said the amount was refused");

        // The application taken to Approved by its status, from Draft.
        QVERIFY2(!reach("Status", "shift+Tab", 20, &why).isEmpty(), qPrintable(why));
        QVERIFY2(!step("Down", "", &why).isEmpty(), qPrintable(why));
        QVERIFY2(!step("Down", "", &why).isEmpty(), qPrintable(why));
        QVERIFY2(speaks("notification This application is approved and locked."),
                 "the reader never said the application was approved and locked");

        // A new estimate's first line, added by its button.
        QVERIFY2(!step("ctrl+8", "screen estimates", &why, 1000).isEmpty(), qPrintable(why));
        QVERIFY2(!step("ctrl+n", "focus Title", &why).isEmpty(), qPrintable(why));
        QVERIFY2(!reach("Add Line", "Tab", 30, &why).isEmpty(), qPrintable(why));
        QVERIFY2(!step("space", "focus Line 1: Description", &why, 1000).isEmpty(), qPrintable(why));
        QVERIFY2(speaks("Line 1: Description text."), "the reader never read the new line");

        quit();
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--launch") == 0) {
        launching = true;
        return QrApp::run(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TstOrca t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_orca.moc"
