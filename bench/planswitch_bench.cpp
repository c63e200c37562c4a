// Quick switches between heavy plan sheets: ten sheets each covered by one huge picture (the PDF
// library draws such a page in one operator it cannot be told to stop), each shown for 0.3 s and
// then left for the next, the last one kept until its picture is shown. Measured: the processor
// time of the whole process from the first sheet until it is idle again, and the most threads it
// held meanwhile, beside the floor: the library drawing that page once at the same scale, here;
// and how many renders started and how many ran at once.
// Run a Release build: bench_planswitch_bench [SIDE] (the picture's side in pixels, 30000 by default)
#include "benchenv.h"
#include "heavyplan.h"
#include "schedule/planjobs.h"
#include "schedule/planview.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <poppler-qt6.h>

namespace {

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int threads()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("Threads:"))
            return l.mid(8).trimmed().toInt();
    return 0;
}

// Runs the event loop for `msec`, noting the most threads seen. The loop sleeps while nothing
// happens: a loop that polled would itself keep a core busy, so the process would never look idle
// and its processor time would be the poll's.
void runFor(int msec, int* mostThreads)
{
    QEventLoop loop;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [mostThreads] { *mostThreads = std::max(*mostThreads, threads()); });
    sample.start(10);
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
    *mostThreads = std::max(*mostThreads, threads());
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    const int side = argc > 1 ? std::max(1000, atoi(argv[1])) : 30000;
    QStringList sheets;
    for (int i = 0; i < 10; ++i) {
        sheets << tmp.path() + QStringLiteral("/Sheet %1.pdf").arg(i);
        if (!HeavyPlan::write(sheets.last(), side))
            qFatal("cannot write %s", qPrintable(sheets.last()));
    }

    // Floor: the library draws the page once at the scale the view fits it to.
    double scale = 0;
    {
        PlanView probe(sheets[0]);
        probe.resize(1400, 900);
        probe.show();
        int ignored = 0;
        runFor(100, &ignored);
        scale = probe.scale();
    }
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(sheets[0]);
    std::unique_ptr<Poppler::Page> page = doc->page(0);
    const double floorStart = processSeconds();
    page->renderToImage(72.0 * scale, 72.0 * scale);
    const double floorSeconds = processSeconds() - floorStart;
    page.reset();
    doc.reset();
    // Said at once: the switches that follow take many seconds when renders are not kept down.
    std::printf("picture %d x %d, floor (one render) %.2f s of processor\n", side, side, floorSeconds);
    std::fflush(stdout);

    const int threadsBefore = threads();
    int mostThreads = threadsBefore;
    PlanJobs::resetLoad();
    const double start = processSeconds();
    QElapsedTimer wall;
    wall.start();
    std::unique_ptr<PlanView> view;
    for (const QString& sheet : sheets) {
        view = std::make_unique<PlanView>(sheet);
        view->resize(1400, 900);
        view->show();
        runFor(300, &mostThreads);
    }
    while (view->pendingRenders() > 0)
        runFor(50, &mostThreads);
    const double shown = wall.elapsed() / 1000.0;
    view.reset();
    // Idle again: under a twentieth of one core over half a second.
    for (double before = processSeconds();; before = processSeconds()) {
        runFor(500, &mostThreads);
        if (processSeconds() - before < 0.025)
            break;
    }
    const double spent = processSeconds() - start;
    std::printf("ten switches, last picture shown after %.1f s\n", shown);
    std::printf("processor %8.2f s   floor %6.2f s   ratio %5.1f\n", spent, floorSeconds, spent / floorSeconds);
    std::printf("threads   before %d   most %d   after %d\n", threadsBefore, mostThreads, threads());
    const PlanJobs::Load load = PlanJobs::load();
    std::printf("renders   started %d   most at once %d\n", load.started, load.mostAtOnce);
    return 0;
}
