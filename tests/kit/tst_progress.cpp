// The window of a long road: quiet for half a second, then busy cursor, bar and Cancel; Cancel
// (button, Escape, close box) stops the road through step(); nothing else reaches the application
// while it is up, and nothing of it is left once the road ends. A quit stops the road, then quits.
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>
#include <chrono>
#include <thread>

namespace {
// A clock the test moves.
struct FakeClock {
    TnSystem::ScopedAnswers answers;
    QDateTime t{QDate(2026, 5, 4), QTime(10, 0)};
    FakeClock() { answers->now = [this] { return t; }; }
    void advance(qint64 ms) { t = t.addMSecs(ms); }
};
}  // namespace

class TstProgress : public QObject {
    Q_OBJECT
private slots:
    void quietFirstThenShownThenGone()
    {
        FakeClock clock;
        QWidget main;
        main.show();
        {
            TnProgress p(&main, "Printing", 200);
            clock.advance(TnProgress::showAfterMs - 1);
            QVERIFY(p.step(10));
            QVERIFY(!p.window());
            QVERIFY(!QApplication::overrideCursor());

            clock.advance(1);
            QVERIFY(p.step(50));
            QVERIFY(p.window() && p.window()->isVisible());
            QCOMPARE(p.window()->windowTitle(), QString("Printing"));
            QVERIFY(p.window()->isModal());
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            QCOMPARE(p.bar()->value() * 4, p.bar()->maximum());  // 50 of 200

            p.setTotal(0);  // unknown: the bar only moves
            QCOMPARE(p.bar()->maximum(), 0);
            p.setTotal(100);
            QVERIFY(p.step(100));
            QCOMPARE(p.bar()->value(), p.bar()->maximum());
        }
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(QApplication::topLevelWidgets().size(), 1);  // only `main`
    }

    void everyWayOfCancellingStopsTheRoad_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void everyWayOfCancellingStopsTheRoad()
    {
        QFETCH(int, way);
        FakeClock clock;
        QWidget main;
        main.show();
        TnProgress p(&main, "Saving PDF", 10);
        clock.advance(TnProgress::showAfterMs);
        QVERIFY(p.step(1));
        // The user acts between two steps; the next step's pump delivers it.
        QTimer::singleShot(0, p.window(), [&] {
            if (way == 0)
                QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
            else if (way == 1)
                QTest::keyClick(p.window(), Qt::Key_Escape);
            else
                p.window()->close();
        });
        clock.advance(TnProgress::pumpEveryMs);
        QVERIFY(!p.step(2));
        QVERIFY(p.cancelled());
        QVERIFY(p.window()->isVisible());  // up until the road has stopped
        QVERIFY(!p.cancelButton()->isEnabled());
        // A road still finishing its current part keeps the window alive.
        bool ran = false;
        QTimer::singleShot(0, p.window(), [&] { ran = true; });
        clock.advance(TnProgress::pumpEveryMs);
        QVERIFY(!p.step(3));
        QVERIFY(ran);
    }

    void otherWindowsGetNoInputWhileItIsUp()
    {
        FakeClock clock;
        QWidget main;
        auto* again = new QPushButton("Print", &main);
        again->resize(80, 30);
        int presses = 0;
        connect(again, &QPushButton::clicked, [&] { ++presses; });
        main.resize(200, 100);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        TnProgress p(&main, "Printing", 10);
        clock.advance(TnProgress::showAfterMs);
        QVERIFY(p.step(1));
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, again->geometry().center());
        clock.advance(TnProgress::pumpEveryMs);
        QVERIFY(p.step(2));
        QCOMPARE(presses, 0);
        QVERIFY(!p.cancelled());
    }

    // A quit asked for while a road runs on its thread stops the road as Cancel does, and the
    // application then quits: its event loop ends, the quit is not lost to the window that refuses
    // to close while its road runs.
    void aQuitStopsTheRoadAndThenQuits_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Ctrl+Q in the window") << 0;
        QTest::newRow("the session's end") << 1;  // a logout: the platform ends the application
        QTest::newRow("the application's quit") << 2;  // as the main window's close asks it
    }
    void aQuitStopsTheRoadAndThenQuits()
    {
        QFETCH(int, way);
        bool stopped = false, over = false, timedOut = false;
        // Started from the event loop, as a menu's action is.
        QTimer::singleShot(0, qApp, [&] {
            TnProgress p(nullptr, "Backing up", 100);
            p.run([&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                while (std::chrono::steady_clock::now() < until && !stopped) {
                    stopped = !p.step(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            over = true;
        });
        QTimer ask;
        connect(&ask, &QTimer::timeout, qApp, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            ask.stop();
            if (way == 0)
                QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Q, Qt::ControlModifier);
            else if (way == 1)
                QWindowSystemInterface::handleApplicationTermination<QWindowSystemInterface::SynchronousDelivery>();
            else
                QCoreApplication::quit();
        });
        ask.start(20);
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        guard.start(6000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
        QVERIFY(stopped);
        QVERIFY(over);  // the loop ended after the road had stopped
    }

    // A session's end or a signal while the notice of how the road ended is up quits at once:
    // the work is over, and nobody may be made to press OK before the application ends.
    void aSystemQuitWhileTheRoadTellsHowItEndedIsNotHeld()
    {
        TnSystem::ScopedAnswers answers;
        static int quitsWhileTold;
        quitsWhileTold = -1;
        static TnSystem::Answers* seen;
        seen = &*answers;
        TnAlert::setPresenter([](const QString&, const QString&) {
            TnSystem::quit(TnSystem::QuitBy::system, QStringLiteral("the session is ending"));
            quitsWhileTold = seen->quits;
        });
        {
            TnProgress p(nullptr, "Backing up", 100);
            p.tell("Backup stopped", "The backup was cancelled. No archive was made.");
            QCOMPARE(quitsWhileTold, 1);
        }
        TnAlert::setPresenter(nullptr);
        QCOMPARE(answers->quits, 1);  // once: not asked again when the road ends
    }

    // A quit while the notice of how the road ended is up goes through the application's own quit:
    // the notice closes and the main loop ends (the road has nothing left to stop, and the quit is
    // not held nor asked for again and again).
    void aQuitWhileTheRoadTellsHowItEndedEndsTheMainLoop()
    {
        bool told = false, timedOut = false;
        QTimer::singleShot(0, qApp, [&] {
            TnProgress p(nullptr, "Backing up", 100);
            QTimer::singleShot(100, qApp, [] { TnSystem::quit(); });
            p.tell("Backup stopped", "The backup was cancelled. No archive was made.");
            told = true;
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        guard.start(3000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
        QVERIFY(told);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void aRoadInsideARoadSharesTheOuterWindow()
    {
        FakeClock clock;
        TnProgress outer(nullptr, "Exporting", 3);
        clock.advance(TnProgress::showAfterMs);
        QVERIFY(outer.step(1));
        {
            TnProgress inner(nullptr, "PDF", 100);
            clock.advance(TnProgress::showAfterMs * 2);
            QVERIFY(inner.step(50));
            QVERIFY(!inner.window());
            QTest::mouseClick(outer.cancelButton(), Qt::LeftButton);
            QVERIFY(inner.cancelled());
            QVERIFY(!inner.step(60));
        }
        QVERIFY(!outer.step(2));
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(tops.begin(), tops.end(), [](QWidget* w) { return qobject_cast<QDialog*>(w); }), 1);
    }
};

QTEST_MAIN(TstProgress)
#include "tst_progress.moc"
