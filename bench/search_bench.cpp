// Typing into a record list's search box: the daily logs of one company of 12,160 and 36,560 logs
// (books of 100,000 and 300,000 records from bench/book.h). Time per keystroke, from the key press
// until the list has settled, p50 and p95, with the main thread's CPU time for the same keys beside
// it (on a shared machine, the time without other processes' turns); each round of typing follows a
// record saved, so it starts with nothing remembered from the last. The floor, measured in the same run: the bare filter an
// allocation-free case-insensitive match gives (QStringView::contains, Qt::CaseInsensitive) over
// every field of every listed record, against the list's own filter (RecordList::rows, which also
// lists and orders the records), its match alone over the same rows as the floor and, for
// reference, the copy-and-lower filter (QString::toLower per field) it replaced. Each size runs in
// a process of its own (one shared store each).
// Run a Release build: bench_search_bench [records projects]
#include "benchenv.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "book.h"
#include "records/inputs.h"
#include "records/listlogic.h"
#include "records/screen.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const qsizetype k = std::min(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v[k];
}

// The queries a user builds up key by key: every prefix of each word.
QStringList prefixes()
{
    QStringList out;
    for (const QString& w : {QStringLiteral("North wall"), QStringLiteral("INSPECTION"), QStringLiteral("rfi")})
        for (qsizetype n = 1; n <= w.size(); ++n)
            out << w.left(n);
    return out;
}

// The CPU time this thread has used, in ms: on a shared machine, what a keystroke costs apart from
// the time other processes held the core.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Median over runs of the time one filter takes for every query, in ms per query.
double filterMs(const std::function<qsizetype(const QString&)>& filter)
{
    const QStringList qs = prefixes();
    QList<double> runs;
    qsizetype sink = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        for (const QString& q : qs)
            sink += filter(q);
        runs << t.nsecsElapsed() / 1e6 / double(qs.size());
    }
    if (sink < 0)
        std::printf("-");
    return percentile(runs, 0.5);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        for (const auto& [records, projects] : {std::pair{"100000", "305"}, std::pair{"300000", "915"}}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {records, projects});
            child.waitForFinished(-1);
        }
        return 0;
    }
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    DB& db = DB::shared();
    Book::Options o;
    o.records = std::atoi(argv[1]);
    o.companies = 1;
    o.projectsPerCompany = std::atoi(argv[2]);
    const QList<Rec> book = Book::make(o);
    db.saveAll(book);
    db.setCompanyID(db.listRefs(QStringLiteral("company")).first()->id);
    const ModuleDef& m = *Modules::get(QStringLiteral("dailylogs"));
    Nav::shared().setProjectID(QString());
    Nav::shared().setModule(m.id);
    QrMainWindow window(db, Nav::shared());
    window.resize(1500, 940);
    window.show();
    QApplication::processEvents();
    auto* screen = window.area()->findChild<RecordScreen*>();
    if (!screen) {
        std::fprintf(stderr, "no record screen in the module area\n");
        return 1;
    }
    const qsizetype listed = screen->model()->rowCount();
    QWidget* box = screen->searchField();
    box->setFocus();

    QList<double> ms, cpu;
    const Rec* some = db.listRefs(m.kind).first();
    for (int round = 0; round < 3; ++round) {
        // Each round starts from a store just written to, as after an edit: nothing remembered.
        Rec edited = *some;
        edited.f.insert(QStringLiteral("notes"), edited.s(QStringLiteral("notes")) + QStringLiteral(" ."));
        db.save(edited);
        some = db.find(edited.id);
        QApplication::processEvents();
        for (const QString& w : {QStringLiteral("North wall"), QStringLiteral("INSPECTION"), QStringLiteral("rfi")}) {
            auto key = [&](int code, const QString& text) {
                QElapsedTimer t;
                t.start();
                const double cpu0 = threadCpuMs();
                QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
                QApplication::sendEvent(box, &press);
                for (int turn = 0; turn < 3; ++turn)
                    QApplication::processEvents();
                ms << t.nsecsElapsed() / 1e6;
                cpu << threadCpuMs() - cpu0;
            };
            for (QChar c : w)
                key(0, QString(c));
            for (qsizetype i = 0; i < w.size(); ++i)
                key(Qt::Key_Backspace, QString());
        }
    }

    const auto scope = RecordList::scope(m, Nav::shared().projectID());
    const QList<const Rec*> all = db.listRefs(m.kind, scope);
    const double ours = filterMs([&](const QString& q) { return RecordList::rows(m, scope, q).size(); });
    const double floor = filterMs([&](const QString& q) {
        qsizetype n = 0;
        for (const Rec* r : all)
            for (auto it = r->f.cbegin(); it != r->f.cend(); ++it)
                if (QStringView(it.value()).contains(q, Qt::CaseInsensitive)) {
                    ++n;
                    break;
                }
        return n;
    });
    // The list's match alone, over the same rows as the floor (the filter above also lists them).
    const double matching = filterMs([&](const QString& q) {
        const QString lq = q.toLower();
        qsizetype n = 0;
        for (const Rec* r : all)
            n += RecordList::matches(*r, lq);
        return n;
    });
    const double lowered = filterMs([&](const QString& q) {
        const QString lq = q.toLower();
        qsizetype n = 0;
        for (const Rec* r : all)
            for (auto it = r->f.cbegin(); it != r->f.cend(); ++it)
                if (it.value().toLower().contains(lq)) {
                    ++n;
                    break;
                }
        return n;
    });
    std::printf("| %lld daily logs (book of %d) | keystroke p50 %.2f ms, p95 %.2f ms (%lld keys; the main thread's "
                "CPU time p50 %.2f ms, p95 %.2f ms) | filter %.2f ms (match alone %.2f ms) | floor %.2f ms | %.2fx "
                "(match alone %.2fx) | copy-and-lower filter %.2f ms (%.2fx) |\n",
                static_cast<long long>(listed), o.records, percentile(ms, 0.5), percentile(ms, 0.95),
                static_cast<long long>(ms.size()), percentile(cpu, 0.5), percentile(cpu, 0.95), ours, matching, floor,
                ours / floor, matching / floor, lowered, lowered / floor);
    return 0;
}
