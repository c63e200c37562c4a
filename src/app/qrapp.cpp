#include "app/qrapp.h"
#include "app/mainwindow.h"
#include "shell/nav.h"
#include "app/qrhelp.h"
#include "kit/tnabout.h"
#include "kit/tnhelp.h"
#include "kit/tnui.h"
#include "store/db.h"
#include <QApplication>
#include <QPointer>

#include "exchange/sample.h"

namespace QrApp {
namespace {
QPointer<QrMainWindow> mainWin;
}

void launch()
{
    const QString app = QString::fromLatin1(QrHelp::appName);
    TnHelpWindow::setAppName(app);
    TnHelpWindow::setPages(QrHelp::pages() + TnCommonHelp::pages(app));
    DB& db = DB::shared();
    TnAlert::serveStoreFailures(db);
    // The sample company opens on all projects.
    Sample::onCreated = [] { Nav::shared().setProjectID(QString()); };
    if (db.list("company").isEmpty())
        Sample::create();
}

int run(int& argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Quarrow Zuz");
    QApplication::setOrganizationName("Tarnwick Software Online");
    // No application display name: the platform would append it to every window title ("KOVA
    // Quarrow Zuz Help — KOVA Quarrow Zuz"); each window names itself in full instead.
    QApplication::setApplicationVersion(QStringLiteral(QR_VERSION));
    // The main window ends the application itself; help and About do not keep it running.
    QApplication::setQuitOnLastWindowClosed(false);
    TnUI::loadFonts();
    TnUI::shared().applyPalette();
    Nav::shared();
    launch();
    QrMainWindow w(DB::shared(), Nav::shared());
    w.setQuitOnClose(true);
    kovaRoot(&w);
    mainWin = &w;
    w.show();
    const int rc = qapp.exec();
    mainWin = nullptr;
    return rc;
}

QrMainWindow* mainWindow() { return mainWin; }
}  // namespace QrApp
