#include "app/qrapp.h"
#include "app/mainwindow.h"
#include "shell/nav.h"
#include "app/qrhelp.h"
#include "app/settlednotice.h"
#include "kit/tnabout.h"
#include "kit/tnhelp.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "store/db.h"
#include "store/readstop.h"
#include "store/savefile.h"
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QThread>

#include "exchange/restoreswap.h"
#include "exchange/sample.h"

#include <atomic>
#include <functional>
#include <thread>

namespace QrApp {
namespace {
QPointer<QrMainWindow> mainWin;

}  // namespace

namespace {
void setUpHelp()
{
    const QString app = QString::fromLatin1(QrHelp::appName);
    TnHelpWindow::setAppName(app);
    TnHelpWindow::setPages(QrHelp::pages() + TnCommonHelp::pages(app));
}

// What the launch does once the store has been read: its failures are shown in alerts, and the
// sample company is made when it holds no company.
void settleStore()
{
    DB& db = DB::shared();
    TnAlert::serveStoreFailures(db);
    // The sample company opens on all projects.
    Sample::onCreated = [] { Nav::shared().setProjectID(QString()); };
    if (db.list("company").isEmpty())
        Sample::create();
}
}  // namespace

void launch()
{
    setUpHelp();
    settleStore();
}

int run(int& argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Quarrow Zuz");
    QApplication::setOrganizationName("Tarnwick Software Online");
    // No application display name: the platform would append it to every window title ("KOVA
    // Quarrow Zuz Help — KOVA Quarrow Zuz"); each window names itself in full instead.
    QApplication::setApplicationVersion(QStringLiteral(QR_VERSION));
    // A logout's SIGTERM, Ctrl+C in a terminal or its closing end the application as its Quit
    // does: a backup or a restore under way stops first and leaves nothing, edits are written.
    TnSystem::quitOnSignals();
    // The main window ends the application itself; help and About do not keep it running.
    QApplication::setQuitOnLastWindowClosed(false);
    // The application's fonts are added on a thread of their own while the store is read (the
    // font database may be used from any thread); nothing shows text before they are in.
    std::jthread fonts(&TnUI::loadFonts);
    // A restore killed while the data folders traded places is finished or undone before anything
    // may make the data folder anew. This comes before the lock, whose file would make it. Another
    // copy can be running without a data folder only for the moment between the two moves of its
    // own restore (where the system cannot swap folders in one step); meeting it is harmless:
    // every move, here and there, is a rename that never replaces what is in its way, so of two
    // copies making the same move one fails and leaves it to the other, every folder is in one
    // place at each moment, and the restore's folder goes only once this copy has put the data
    // folder in place itself. That copy's lock is in whichever folder ends up in place: this copy
    // then finds it held, and closes.
    // What the launch settled, told once the window is open.
    QList<SaveFile::Settled> settled;
    if (!QFileInfo::exists(DB::appFolderPath()))
        settled = Backup::settleInterruptedRestores(DB::appFolderPath());
    // One copy per data folder: two copies would each write their own in-memory records over the
    // other's, and the later save would win.
    QLockFile lock(lockPath());
    if (!claimDataFolder(lock, [&fonts] { fonts.join(); }))
        return 1;
    // Held by this copy alone now: what an interrupted restore left beside the data folder is
    // settled.
    settled += Backup::settleInterruptedRestores(DB::appFolderPath());

    // Nothing saves before the window is opened: what killed saves left is removed meanwhile, the
    // files that notes name elsewhere at once, those found in the data folder once the store is
    // known to keep changes (otherwise nothing at all is written there).
    // A set of files that a kill interrupted while it was put in place (the accountant's export)
    // is finished or put back first, and the user is told how it ended once the window is open,
    // as of a save elsewhere (a backup, say) whose partial file went.
    QStringList leftovers;
    std::jthread sweep([&leftovers, &settled] {
        settled += SaveFile::removeLeftovers(false);
        leftovers = SaveFile::leftoversInDataFolder();
    });

    // The store reads the book on a thread of its own while this one makes and shows the window;
    // the window is completed on this thread once the store is here. Nothing on this thread asks
    // for the store before then.
    std::atomic<bool> read = false;
    std::function<void()> openWindow;
    // A quit while the book is still being read stops the read, so that the process ends (and
    // lets go of the data folder's lock) at once instead of when the whole book is in memory; the
    // store then writes nothing.
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, [] { StoreReading::stop(); });
    QThread* const ui = QThread::currentThread();
    std::jthread store([&read, &openWindow, ui] {
        DB& db = DB::shared();
        read = true;
        // Posted before the store moves to the window's thread with what it has posted to itself
        // (the problems it met while opening): the window is opened, and the alerts listen, before
        // those are told. Posted calls run in the event loop, once openWindow is set (one coming
        // sooner would leave it to the check of `read` below).
        QMetaObject::invokeMethod(qApp, [&openWindow] { if (openWindow) openWindow(); }, Qt::QueuedConnection);
        db.moveToThread(ui);
    });

    setUpHelp();
    if (fonts.joinable())
        fonts.join();
    TnUI::shared().applyPalette();
    QrMainWindow w;
    w.setQuitOnClose(true);
    kovaRoot(&w);
    mainWin = &w;
    openWindow = [&] {
        if (w.isOpen())
            return;
        store.join();
        sweep.join();
        if (DB::shared().writing())
            for (const QString& path : std::as_const(leftovers))
                QFile::remove(path);
        Nav::shared();
        settleStore();
        w.open(DB::shared(), Nav::shared());
        for (const SaveFile::Settled& s : std::as_const(settled))
            QMetaObject::invokeMethod(qApp, [s] { tellSettled(s); }, Qt::QueuedConnection);
        // What the last run could only write to the log as the system ended it.
        for (const QPair<QString, QString>& told : TnAlert::takeUntold())
            QMetaObject::invokeMethod(
                qApp, [told] { TnAlert::notice(told.first, told.second); }, Qt::QueuedConnection);
    };
    // A book read by now is shown at once; a larger one appears in the window as soon as it is read.
    if (read)
        openWindow();
    w.show();
    const int rc = qapp.exec();
    mainWin = nullptr;
    return rc;
}

QString lockPath() { return DB::appFolder() + QStringLiteral("/quarrow.lock"); }

namespace {
// A lock file that names no owner at all (empty, cut short by a kill while it was written, or
// garbage) can never turn stale by its owner's death, and would keep every launch out until it
// is removed by hand. A running copy holds a system lock on its file for as long as it runs, and
// the removal below takes that same lock first: it removes only a file that no running copy
// holds. A copy that has just made its file and not yet written it is given a moment first.
bool takeOverOwnerlessLock(QLockFile& lock)
{
    qint64 pid = 0;
    QString host, app;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (lock.getLockInfo(&pid, &host, &app))
            return false;  // an owner is named: Qt has judged it alive
        QThread::msleep(20);
    }
    if (!lock.removeStaleLockFile())
        return false;
    qWarning().noquote() << "A lock file that named no owner was taken over:" << QDir::toNativeSeparators(lockPath());
    return lock.tryLock(0);
}
}  // namespace

bool claimDataFolder(QLockFile& lock, const std::function<void()>& beforeSaying)
{
    // A running copy keeps its lock for as long as it runs: only an owner that is gone makes the
    // lock stale, never its age.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    if (lock.error() == QLockFile::LockFailedError && takeOverOwnerlessLock(lock))
        return true;
    if (lock.error() != QLockFile::LockFailedError) {
        // No lock file can be made there (a folder that can only be read, say): the store says
        // itself what it can and cannot do with that folder, and one copy reading it harms nothing.
        qWarning().noquote() << "The data folder could not be locked:" << QDir::toNativeSeparators(lockPath());
        return true;
    }
    if (beforeSaying)
        beforeSaying();
    const QString app = QString::fromLatin1(QrHelp::appName);
    TnAlert::show(app + QStringLiteral(" is already running"),
                  QStringLiteral("Another copy is open on the data folder %1. Switch to its window to "
                                 "go on working; this copy closes now without changing anything.")
                      .arg(QDir::toNativeSeparators(DB::appFolder())),
                  TnAlert::Holds::onlyNow);  // the other copy may be gone by the next launch
    return false;
}

QrMainWindow* mainWindow() { return mainWin; }
}  // namespace QrApp
