#include "app/qrapp.h"
#include "app/mainwindow.h"
#include "shell/nav.h"
#include "app/qrhelp.h"
#include "kit/tnabout.h"
#include "kit/tnhelp.h"
#include "kit/tnui.h"
#include "store/db.h"
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QLockFile>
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
    // One copy per data folder: two copies would each write their own in-memory records over the
    // other's, and the later save would win.
    QLockFile lock(lockPath());
    if (!claimDataFolder(lock))
        return 1;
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

QString lockPath() { return DB::appFolder() + QStringLiteral("/quarrow.lock"); }

bool claimDataFolder(QLockFile& lock)
{
    // A running copy keeps its lock for as long as it runs: only an owner that is gone makes the
    // lock stale, never its age.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError) {
        // No lock file can be made there (a folder that can only be read, say): the store says
        // itself what it can and cannot do with that folder, and one copy reading it harms nothing.
        qWarning().noquote() << "The data folder could not be locked:" << QDir::toNativeSeparators(lockPath());
        return true;
    }
    const QString app = QString::fromLatin1(QrHelp::appName);
    TnAlert::show(app + QStringLiteral(" is already running"),
                  QStringLiteral("Another copy is open on the data folder %1. Switch to its window to "
                                 "go on working; this copy closes now without changing anything.")
                      .arg(QDir::toNativeSeparators(DB::appFolder())));
    return false;
}

QrMainWindow* mainWindow() { return mainWin; }
}  // namespace QrApp
