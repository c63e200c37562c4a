// Application start to first paint: the real launch (lock, store, main window on the Command Hub)
// in a process of its own, from the moment the process is started until the main window's first
// paint with the book's content has finished (the window can stand earlier while the store reads). Its floor, measured in the same run: the same start on a data folder holding
// only the sample company (made by a first launch, not timed). The book is the store benchmark's
// (100,000 records by default). Runs alternate sample and book, five pairs; medians. For
// reference: the peak memory of both at first paint, and what a fresh process pays to touch the
// difference (on a virtual machine the first touch of new memory can dominate the start).
// Run a Release build: bench_start_bench [records], or bench_start_bench --company [records] for a
// book of one company.
#include "book.h"
#include "app/mainwindow.h"
#include "app/qrapp.h"
#include "store/db.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool launching = false;

// Peak resident memory of this process in kilobytes.
long peakKB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

long long monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Watches the main window's first paints: the first of the window at all (it can stand while the
// store is still reading, with a notice in the book's place) and the first with the book's content.
// Once that one is over, says both times and ends the application.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (seen_ || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        const QrMainWindow* main = QrApp::mainWindow();
        if (!main || static_cast<QWidget*>(o)->window() != main) return false;
        const bool open = main->isOpen();
        seen_ = open;
        if (!standingSeen_) {
            standingSeen_ = true;
            // Queued: runs after the whole window has been painted in this pass.
            QTimer::singleShot(0, qApp, [this] { standing_ = monotonicNs(); });
        }
        if (open)
            QTimer::singleShot(0, qApp, [this] {
                const long long now = monotonicNs();
                std::printf("%lld %ld %lld\n", now, peakKB(), standing_ ? standing_ : now);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        return false;
    }

private:
    bool seen_ = false, standingSeen_ = false;
    long long standing_ = 0;
};

void watchFirstPaint() {
    if (launching) qApp->installEventFilter(new FirstPaint(qApp));
}
Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)

// The first three figures of /proc/loadavg.
QByteArray loadAverage() {
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly)) return "?";
    return f.readAll().split(' ').mid(0, 3).join(' ');
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QProcessEnvironment envFor(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

struct Launch {
    double ms = -1;       // to the first paint with the book's content
    double peakMB = 0;
    double standingMs = -1;  // to the window's first paint (a notice while the store reads)
};

// One launch on the folder `root`: milliseconds from the start of the process to its first paint.
Launch launch(const QString& root) {
    QProcess child;
    child.setProcessEnvironment(envFor(root));
    const long long start = monotonicNs();
    child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {"--launch"});
    child.waitForFinished(300000);
    long long painted = 0, standing = 0;
    long peak = 0;
    std::sscanf(child.readAllStandardOutput().constData(), "%lld %ld %lld", &painted, &peak, &standing);
    if (painted == 0) {
        std::fprintf(stderr, "launch on %s did not paint: %s\n", qPrintable(root), child.readAllStandardError().constData());
        return {};
    }
    return {double(painted - start) / 1e6, double(peak) / 1024.0, double(standing - start) / 1e6};
}

// Milliseconds a fresh process takes to touch `mb` megabytes of new memory (one write per page):
// what the system charges for the memory a launch fills, whatever fills it.
double touchMs(double mb) {
    QProcess child;
    child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {"--touch", QString::number(mb)});
    child.waitForFinished(300000);
    return child.readAllStandardOutput().trimmed().toDouble();
}

int touchChild(double mb) {
    const size_t n = size_t(mb * 1024 * 1024);
    const long long t = monotonicNs();
    auto* p = static_cast<volatile char*>(std::malloc(n));
    for (size_t i = 0; i < n; i += 4096) p[i] = 1;
    std::printf("%.1f\n", double(monotonicNs() - t) / 1e6);
    std::free(const_cast<char*>(p));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--launch") == 0) {
        launching = true;
        return QrApp::run(argc, argv);
    }
    if (argc == 3 && std::strcmp(argv[1], "--touch") == 0) return touchChild(std::atof(argv[2]));
    // --keep FOLDER [records] [--company]: the book is written into FOLDER and kept (to look at a launch
    // with a profiler: XDG_DATA_HOME=FOLDER/data XDG_CONFIG_HOME=FOLDER/config bench_start_bench --launch).
    const bool keep = argc >= 3 && std::strcmp(argv[1], "--keep") == 0;
    // --company [records]: a book of one company (one project per 328 records), as a large
    // contractor's: the launch opens on a Command Hub of hundreds of projects.
    const bool company = std::strcmp(argv[argc - 1], "--company") == 0 || (argc >= 2 && std::strcmp(argv[1], "--company") == 0);
    const int first = keep ? 3 : company && std::strcmp(argv[1], "--company") == 0 ? 2 : 1;
    Book::Options options;
    if (argc > first && std::atoi(argv[first]) > 0) options.records = std::max(1000, std::atoi(argv[first]));
    if (company) {
        options.companies = 1;
        options.projectsPerCompany = std::max(1, options.records / 328);
    }

    QTemporaryDir tmp;
    const QString sample = tmp.path() + "/sample", book = keep ? QString::fromLocal8Bit(argv[2]) : tmp.path() + "/book";
    // The book, where the application looks for its data.
    qputenv("XDG_DATA_HOME", QFile::encodeName(book + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(book + "/config"));
    {
        DB db(DB::appFolder() + "/quarrow.sqlite");
        db.saveAll(Book::make(options));
    }
    if (keep) return 0;
    // The first launches make the sample company and settle both folders; not timed.
    launch(sample);
    launch(book);

    const QByteArray loadBefore = loadAverage();
    std::vector<double> s, b, sPeak, bPeak, touch, sStand, bStand;
    for (int k = 0; k < 5; ++k) {
        const Launch ls = launch(sample), lb = launch(book);
        s.push_back(ls.ms);
        sPeak.push_back(ls.peakMB);
        b.push_back(lb.ms);
        bPeak.push_back(lb.peakMB);
        sStand.push_back(ls.standingMs);
        bStand.push_back(lb.standingMs);
        touch.push_back(touchMs(lb.peakMB - ls.peakMB));
    }
    const double ms = median(s), mb = median(b);
    std::printf("| measure | book | floor | ratio | goal |\n|---|---|---|---|---|\n");
    std::printf("| start to first paint, %d records%s | %.0f ms | %.0f ms (the same start with the sample company) | %.2fx | %s |\n",
                options.records, company ? " of one company" : "", mb, ms, mb / ms,
                company && options.records > 100000 ? "<= 2.5x" : "<= 2x");
    std::printf("  (sample runs:");
    for (double v : s) std::printf(" %.0f", v);
    std::printf(" ms; book runs:");
    for (double v : b) std::printf(" %.0f", v);
    std::printf(" ms)\n");
    std::printf("| (reference) start to the window's first paint (a notice while the store reads) | %.0f ms | %.0f ms | %.2fx | |\n",
                median(bStand), median(sStand), median(bStand) / median(sStand));
    std::printf("| (reference) peak memory at first paint | %.0f MB | %.0f MB | | |\n", median(bPeak), median(sPeak));
    std::printf("| (reference) a fresh process touching the %.0f MB more | %.0f ms | | | |\n", median(bPeak) - median(sPeak),
                median(touch));
    // Launches share the machine: its load says how far the figures can be trusted.
    std::printf("  (system load average before and after: %s / %s)\n", loadBefore.constData(), loadAverage().constData());
    return 0;
}
