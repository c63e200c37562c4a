// The window manager's close of a window while a long road runs, as an X display delivers it: a
// client message that Qt drops for a window a modal window blocks. The test starts an X server of
// its own (Xvfb) and runs on it; without one it is skipped.
#include "../xdisplay/xdisplay.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <thread>

namespace {

// Closing the application's main window ends the application.
class MainWindow : public QWidget {
public:
    MainWindow() { TnSystem::setQuitsOnClose(this, true); }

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
    // Cancel, and closes nothing else. Any other window's close box (Help's) stops nothing: the road
    // runs to its end, and that window closes then.
    void aCloseBoxWhileARoadRuns_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("the main window's") << 0;
        QTest::newRow("the road's window's") << 1;
        QTest::newRow("another window's") << 2;
    }
    void aCloseBoxWhileARoadRuns()
    {
        if (!XDisplay::server())
            QSKIP("No X server could be started (Xvfb).");
        QFETCH(int, which);
        TnSystem::ScopedAnswers answers;
        MainWindow main;
        main.resize(400, 300);
        main.show();
        QWidget help;
        help.resize(300, 300);
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        int quitsAtClose = -1;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget* road = QApplication::activeModalWidget();
            if (!road || !road->isVisible())
                return;
            closer.stop();
            XDisplay::closeBox(which == 0 ? static_cast<QWidget*>(&main) : which == 1 ? road : &help);
            quitsAtClose = answers->quits;
        });
        closer.start(20);
        bool stopped = false;
        int steps = 0;
        {
            TnProgress p(&main, "Backing up", 100);
            p.run([&] {
                // 1.5 s of work, or less when stopped.
                for (; !stopped && steps < 300; ++steps) {
                    stopped = !p.step(steps / 3);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            QCOMPARE(quitsAtClose, 0);
            QCOMPARE(stopped, which != 2);
            QCOMPARE(p.stop().kind, which == 0 ? TnProgress::Stop::quit : which == 1 ? TnProgress::Stop::cancel
                                                                                      : TnProgress::Stop::none);
            QVERIFY(main.isVisible());  // the close waits for the road
            QVERIFY(help.isVisible());
            QCOMPARE(answers->quits, 0);
        }
        QCOMPARE(main.isVisible(), which != 0);
        QCOMPARE(help.isVisible(), which != 2);
        QCOMPARE(answers->quits, which == 0 ? 1 : 0);
    }
};

int main(int argc, char** argv)
{
    XDisplay::start();
    int result = 0;
    {
        QApplication app(argc, argv);
        TstProgressClose test;
        result = QTest::qExec(&test, argc, argv);
    }
    XDisplay::stop();
    return result;
}

#include "tst_progressclose.moc"
