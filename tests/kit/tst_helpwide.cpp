// The help window on a screen wide enough to grow into (the plain offscreen screen is 800 wide,
// narrower than the window itself, so there the window never needs to widen).
#include "kit/kit.h"
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct WideScreen {
    QTemporaryDir dir;
    WideScreen() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (!platform.isEmpty() && platform != "offscreen") return;
        QFile f(dir.path() + "/screens.json");
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 3000, "height": 2000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + f.fileName().toUtf8());
    }
};
const WideScreen wide;
}  // namespace

class TstHelpWide : public QObject {
    Q_OBJECT

private slots:
    // A page chosen in the open window gets the room it needs at the zoom, as a page opened with
    // the window does: its key chips and their meanings read without scrolling sideways.
    void choosingAPageWidensTheWindow() {
        QList<HelpPage> pages;
        pages << HelpPage{"short", "Quick Start", "bolt.fill", {HelpBlock::text("Pick a company first.")}};
        pages << HelpPage{"keys", "Keyboard Shortcuts", "keyboard",
                          {HelpBlock::key("Ctrl+1 \u2026 Ctrl+9", "Jump to the first nine modules of the rail"),
                           HelpBlock::key("Ctrl+Shift+B", "Back up everything")}};
        TnHelpWindow::setPages(pages);
        TnUI::shared().setZoom(2.0);
        TnHelpWindow::show("short");
        QWidget* w = TnHelpWindow::window();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->screen()->availableGeometry().width() >= 3000);
        const int before = w->width();
        TnHelpWindow::view()->select("keys");
        QCoreApplication::processEvents();
        QVERIFY(TnHelpWindow::view()->neededWidth() > before);  // the case shows something
        QVERIFY(w->width() >= TnHelpWindow::view()->neededWidth());
        TnUI::shared().setZoom(1.0);
        w->close();
    }
};

QTEST_MAIN(TstHelpWide)
#include "tst_helpwide.moc"
