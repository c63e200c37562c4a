#include "app/qrapp.h"
#include "app/mainwindow.h"
#include "shell/nav.h"
#include "app/qrhelp.h"
#include "kit/tnabout.h"
#include "kit/tnhelp.h"
#include "kit/tnui.h"
#include "store/db.h"
#include "store/savefile.h"
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "exchange/restoreswap.h"
#include "exchange/sample.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <chrono>
#include <thread>
#include <vector>
#if defined(__GLIBC__) && defined(__linux__)
#if __GLIBC_PREREQ(2, 33)  // mallinfo2
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#define QR_LARGE_PAGES 1
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // refused by kernels before 5.14
#endif
#endif
#endif

namespace QrApp {
namespace {
QPointer<QrMainWindow> mainWin;

// Reading a large book fills a hundred megabytes and more the process has never touched, and the
// system charges every page on its first touch: it clears it, and on a virtual machine each 4 KB
// page is a trip through the host as well. Left to the reader, that costs more than reading and
// decoding the book. So, when the data file is large, for as long as the store reads:
// - the heap is grown at once by about what the book will take, before anything touches the new
//   part, and that part is asked for in 2 MB pages (a five-hundredth of the faults; this system
//   gives large pages only where a program asks, and only over memory not touched yet);
// - a watcher thread and up to two helpers fault the new part in on other cores, from the bottom
//   up, ahead of the reader; if the book takes more than was foreseen, the heap grows in 32 MB
//   steps and the watcher does the same for each step (the bottom of each step in small pages:
//   the reader touches it before the watcher sees it).
// Neither changes what the memory holds, and either may be refused (no large pages to give, an
// older kernel, a heap laid out otherwise than expected): pages are then small, or faulted in by
// the reader as before. Once the store has read, the heap grows as before; what was foreseen but
// not taken by the book serves the window's making and first paint (a few thousand small faults
// less), and goes back to the system a second after the window is shown.
class LargePagesWhileLoading {
public:
    // `fileBytes`: the size of the data file about to be read. Once read, its records take about
    // sixth to a quarter more memory than that, more with long texts (held in 16-bit characters):
    // half as much again is foreseen; what they take beyond that is met by the steps.
    explicit LargePagesWhileLoading(qint64 fileBytes)
    {
#ifdef QR_LARGE_PAGES
        if (fileBytes < kWorthIt)
            return;
        // Nothing goes back to the system while the store reads.
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
        mallopt(M_TOP_PAD, int(std::min<qint64>(fileBytes + fileBytes / 2, kMostForeseen)));
        uintptr_t from = 0, seen = heapEnd();
        if (growNow()) {
            from = bottom_;
            seen = heapEnd();
            madvise(reinterpret_cast<void*>(from), seen - from, MADV_HUGEPAGE);
        }
        mallopt(M_TOP_PAD, kStep);
        watcher_ = std::thread([this, from, seen]() mutable {
            if (from)
                fill(from, seen, false);
            while (!done_.load(std::memory_order_relaxed)) {
                const uintptr_t end = heapEnd();
                if (end > seen) {
                    madvise(reinterpret_cast<void*>(seen), end - seen, MADV_HUGEPAGE);
                    fill(seen, end, true);
                    seen = end;
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            }
        });
#else
        (void)fileBytes;
#endif
    }
    // The store has read: the heap grows as before from here on. A page being faulted in is
    // finished on its own thread while the window is built. What was made ready and not taken by
    // the book is kept, and serves the window's making and first paint, until release().
    void stop()
    {
#ifdef QR_LARGE_PAGES
        if (!watcher_.joinable() || done_.exchange(true))
            return;
        mallopt(M_TOP_PAD, kUsual);
#endif
    }
    // The heap gives back what it does not use, as usual, from here on.
    void release()
    {
        stop();
#ifdef QR_LARGE_PAGES
        if (!watcher_.joinable() || released_)
            return;
        released_ = true;
        mallopt(M_TRIM_THRESHOLD, kUsual);
        // Freeing the spacer also hands back the part of the heap that was not taken.
        free(spacer_);
        spacer_ = nullptr;
#endif
    }
    ~LargePagesWhileLoading()
    {
        release();
#ifdef QR_LARGE_PAGES
        if (watcher_.joinable())
            watcher_.join();
#endif
    }
    LargePagesWhileLoading(const LargePagesWhileLoading&) = delete;
    LargePagesWhileLoading& operator=(const LargePagesWhileLoading&) = delete;

private:
#ifdef QR_LARGE_PAGES
    static constexpr qint64 kWorthIt = 1 << 20;  // smaller books take a few hundred small faults
    static constexpr qint64 kMostForeseen = qint64(1) << 30;
    static constexpr int kStep = 32 << 20;
    static constexpr int kUsual = 128 << 10;  // the C library's own pad, trim and large-block thresholds
    static constexpr uintptr_t kLarge = 2u << 20;

    // The end of the heap as the system has it.
    static uintptr_t heapEnd() { return uintptr_t(syscall(SYS_brk, 0)); }

    // Grows the heap by the pad now, through the C library (so that it knows the memory as its
    // own), and without touching any 2 MB page of the new part: a page touched before it is asked
    // for as a large one stays in small pages. One block (the spacer, held while the store reads)
    // takes the heap's free end up to one small page below a large page's bottom; only that small
    // page is touched, by the C library's note of the free space that follows. Everything from
    // `bottom_` up is then new. False, with nothing held, where the heap is not laid out as
    // expected.
    bool growNow()
    {
        const uintptr_t end = heapEnd();
        const size_t top = mallinfo2().keepcost;  // the free end of the heap, up to `end`
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        if (top == 0 || top > end)
            return false;
        const uintptr_t topAt = end - top;
        const uintptr_t bottom = (end + (1u << 20) + kLarge - 1) & ~(kLarge - 1);
        const size_t block = bottom - page - topAt;  // with the C library's size word
        // A block this size comes from the heap only below the large-block threshold.
        if (block >= (16u << 20) || mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1)
            return false;
        void* p = malloc(block - sizeof(size_t));
        mallopt(M_MMAP_THRESHOLD, kUsual);
        if (p != reinterpret_cast<void*>(topAt + 2 * sizeof(size_t)) || heapEnd() <= bottom + kLarge) {
            free(p);
            return false;
        }
        spacer_ = p;
        bottom_ = bottom;
        return true;
    }

    // Faults in the large pages of [from, to) in order, on up to three threads, moving up ahead
    // of the reader. With `reachedFirst`, the heap grew under the reader's feet: it is about to
    // touch the bottom large page itself, so the fill starts one above it.
    void fill(uintptr_t from, uintptr_t to, bool reachedFirst)
    {
        const uintptr_t low = (from + kLarge - 1) & ~(kLarge - 1), high = to & ~(kLarge - 1);
        std::atomic<uintptr_t> next{reachedFirst ? low + kLarge : low};
        auto work = [&] {
            for (uintptr_t at = next.fetch_add(kLarge); at < high && !done_.load(std::memory_order_relaxed);
                 at = next.fetch_add(kLarge))
                madvise(reinterpret_cast<void*>(at), kLarge, MADV_POPULATE_WRITE);
        };
        if (next.load() >= high)
            return;
        std::vector<std::thread> helpers;
        for (unsigned i = 0, n = std::min(2u, std::thread::hardware_concurrency() / 3); i < n; ++i)
            helpers.emplace_back(work);
        work();
        for (std::thread& t : helpers)
            t.join();
    }

    void* spacer_ = nullptr;
    bool released_ = false;
    uintptr_t bottom_ = 0;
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
    // The application's fonts are added on a thread of their own while the store is read (the
    // font database may be used from any thread); nothing shows text before they are in.
    std::jthread fonts(&TnUI::loadFonts);
    // A restore killed while the data folders traded places is finished or undone before anything
    // may make the data folder anew (with no data folder, nothing else can be running on it).
    if (!QFileInfo::exists(DB::appFolderPath()))
        Backup::settleInterruptedRestores(DB::appFolderPath());
    // One copy per data folder: two copies would each write their own in-memory records over the
    // other's, and the later save would win.
    QLockFile lock(lockPath());
    if (!claimDataFolder(lock, [&fonts] { fonts.join(); }))
        return 1;
    // Held by this copy alone now: what an interrupted restore left beside the data folder is
    // settled.
    Backup::settleInterruptedRestores(DB::appFolderPath());
    // The store is opened here, before anything else asks for it.
    LargePagesWhileLoading pages(QFileInfo(DB::sharedPath()).size());
    DB::shared();
    pages.stop();
    // Nothing saves yet: what killed saves left is removed (in the data folder only while the
    // store keeps changes; otherwise nothing at all is written there).
    SaveFile::removeLeftovers(DB::shared().writing());
    if (fonts.joinable())
        fonts.join();
    TnUI::shared().applyPalette();
    Nav::shared();
    launch();
    QrMainWindow w(DB::shared(), Nav::shared());
    w.setQuitOnClose(true);
    kovaRoot(&w);
    mainWin = &w;
    w.show();
    // Painted by then: the memory made ready for the store and not taken goes back.
    QTimer::singleShot(1000, &w, [&pages] { pages.release(); });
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
                      .arg(QDir::toNativeSeparators(DB::appFolder())));
    return false;
}

QrMainWindow* mainWindow() { return mainWin; }
}  // namespace QrApp
