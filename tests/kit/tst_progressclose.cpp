// The window manager's close of a window while a long road runs, as an X display delivers it: a
// client message that Qt drops for a window a modal window blocks. The test starts an X server of
// its own (Xvfb) and runs on it; without one it is skipped.
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

pid_t xserver = 0;

// Starts Xvfb on a free display and points the application at it; false when it cannot be started.
bool startXServer()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const QByteArray fd = QByteArray::number(fds[1]);
    xserver = ::fork();
    if (xserver == 0) {
        ::close(fds[0]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray display;
    char c;
    while (xserver > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(fds[0]);
    if (display.isEmpty()) {
        if (xserver > 0)
            ::waitpid(xserver, nullptr, 0);
        xserver = 0;
        return false;
    }
    qputenv("DISPLAY", ":" + display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

// What a window manager sends when the user presses a window's close box.
void closeBox(QWidget* w)
{
    xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = xcb_window_t(w->winId());
    e.type = atom(c, "WM_PROTOCOLS");
    e.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

// Closing the application's main window ends the application.
class MainWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* e) override
    {
        QWidget::closeEvent(e);
        if (e->isAccepted())
            TnSystem::quit();
    }
};

}  // namespace

class TstProgressClose : public QObject {
    Q_OBJECT
private slots:
    // The main window's close box while a road runs stops the road as Cancel does, and the window
    // closes (the application quits) once it has stopped; the road's own window's close box is its
    // Cancel, and closes nothing else.
    void aCloseBoxWhileARoadRuns_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::newRow("the main window's") << true;
        QTest::newRow("the road's window's") << false;
    }
    void aCloseBoxWhileARoadRuns()
    {
        if (!xserver)
            QSKIP("No X server could be started (Xvfb).");
        QFETCH(bool, mainWindow);
        TnSystem::ScopedAnswers answers;
        MainWindow main;
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        int quitsAtClose = -1;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget* road = QApplication::activeModalWidget();
            if (!road || !road->isVisible())
                return;
            closer.stop();
            closeBox(mainWindow ? static_cast<QWidget*>(&main) : road);
            quitsAtClose = answers->quits;
        });
        closer.start(20);
        bool stopped = false;
        {
            TnProgress p(&main, "Backing up", 100);
            p.run([&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!stopped && std::chrono::steady_clock::now() < until) {
                    stopped = !p.step(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            QCOMPARE(quitsAtClose, 0);
            QVERIFY2(stopped, "the road ran on under the close");
            QVERIFY(main.isVisible());  // the close waits for the road
            QCOMPARE(answers->quits, 0);
        }
        QCOMPARE(main.isVisible(), !mainWindow);
        QCOMPARE(answers->quits, mainWindow ? 1 : 0);
    }
};

int main(int argc, char** argv)
{
    startXServer();
    int result = 0;
    {
        QApplication app(argc, argv);
        TstProgressClose test;
        result = QTest::qExec(&test, argc, argv);
    }
    if (xserver > 0) {
        ::kill(xserver, SIGTERM);
        ::waitpid(xserver, nullptr, 0);
    }
    return result;
}

#include "tst_progressclose.moc"
