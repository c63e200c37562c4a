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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#define QR_LARGE_PAGES 1
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // refused by kernels before 5.14
#endif
#endif

namespace QrApp {
namespace {
QPointer<QrMainWindow> mainWin;

// Reading a large book fills a hundred megabytes and more the process has never touched, and the
// system charges every page on its first touch: it clears it, and on a virtual machine each 4 KB
// page is a trip through the host as well. That, more than reading and decoding, is what a large
// book's start costs. So for as long as the store reads:
// - the heap grows in steps of 32 MB, and a watcher thread asks for 2 MB pages on each new step
//   (a five-hundredth of the faults; this system gives large pages only where a program asks);
// - the watcher and up to two helpers fault each new step in on other cores, from the bottom up,
//   ahead of the reader. The part of the last step the reader does not reach (32 MB at most) goes
//   back to the system when the heap is next trimmed.
// Neither changes what the memory holds, and either may be refused (no large pages to give, an
// older kernel): pages are then small, or faulted in by the reader as before. Once the store has
// read, the heap grows as it did before.
class LargePagesWhileLoading {
public:
    LargePagesWhileLoading()
    {
#ifdef QR_LARGE_PAGES
        mallopt(M_TOP_PAD, kStep);
        watcher_ = std::thread([this] {
            uintptr_t seen = heapEnd();
            while (!done_.load(std::memory_order_relaxed)) {
                const uintptr_t end = heapEnd();
                if (end > seen) {
                    madvise(reinterpret_cast<void*>(seen), end - seen, MADV_HUGEPAGE);
                    fill(seen, end);
                    seen = end;
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            }
        });
#endif
    }
    // The store has read: the heap grows as before from here on. A page being faulted in is
    // finished on its own thread while the window is built.
    void stop()
    {
#ifdef QR_LARGE_PAGES
        if (!done_.exchange(true)) mallopt(M_TOP_PAD, kUsualPad);
#endif
    }
    ~LargePagesWhileLoading()
    {
        stop();
#ifdef QR_LARGE_PAGES
        watcher_.join();
#endif
    }
    LargePagesWhileLoading(const LargePagesWhileLoading&) = delete;
    LargePagesWhileLoading& operator=(const LargePagesWhileLoading&) = delete;

private:
#ifdef QR_LARGE_PAGES
    static constexpr int kStep = 32 << 20;
    static constexpr int kUsualPad = 128 << 10;  // the C library's own
    static constexpr uintptr_t kLarge = 2u << 20;

    // The end of the heap as the system has it, page aligned so it can be advised as it is.
    static uintptr_t heapEnd()
    {
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        return uintptr_t(syscall(SYS_brk, 0)) & ~(page - 1);
    }

    // Faults in the large pages of [from, to) in order, on up to three threads, starting one large
    // page above the bottom of the step (the reader is about to touch that one itself) and moving
    // up ahead of the reader.
    void fill(uintptr_t from, uintptr_t to)
    {
        const uintptr_t low = (from + kLarge - 1) & ~(kLarge - 1), high = to & ~(kLarge - 1);
        std::atomic<uintptr_t> next{low + kLarge};
        auto work = [&] {
            for (uintptr_t at = next.fetch_add(kLarge); at < high && !done_.load(std::memory_order_relaxed);
                 at = next.fetch_add(kLarge))
                madvise(reinterpret_cast<void*>(at), kLarge, MADV_POPULATE_WRITE);
        };
        if (high <= low + kLarge) return;
        std::vector<std::thread> helpers;
        for (unsigned i = 0, n = std::min(2u, std::thread::hardware_concurrency() / 3); i < n; ++i)
            helpers.emplace_back(work);
        work();
        for (std::thread& t : helpers) t.join();
    }

    std::atomic<bool> done_{false};
    std::thread watcher_;
#endif
};
}  // namespace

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
    // The store is opened here, before anything else asks for it.
    LargePagesWhileLoading pages;
    DB::shared();
    pages.stop();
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
