// Typing into a record of a module that lists 10,000 and 100,000 records of its kind: time per
// keystroke, from the key press until the store, the list and the editor have settled. Its floor,
// measured in the same run: the save alone (one record written to the file), which every keystroke
// pays before any screen moves. Each size runs in a process of its own (one shared store each).
// The screen stands in the application's main window (header bar, module rail, module area), as a
// user types into it. The bench also counts the paint events per keystroke, by widget class.
// Run a Release build: bench_records_bench [records]
#include "benchenv.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "shell/nav.h"
#include "records/inputs.h"
#include "records/fieldeditor.h"
#include "records/screen.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QListView>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {
double percentile(QList<double> v, double p) {
    std::sort(v.begin(), v.end());
    const qsizetype k = std::min(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v[k];
}

// Counts the paint events widgets receive, by class name.
class PaintCounter : public QObject {
public:
    std::map<QString, int> byClass;
    int total = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++total;
            ++byClass[QString::fromLatin1(o->metaObject()->className())];
        }
        return false;
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        // One child per size, so that each has a store of its own.
        for (const char* n : {"10000", "100000"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {n});
            child.waitForFinished(-1);
        }
        return 0;
    }
    const int count = std::max(100, std::atoi(argv[1]));
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    DB& db = DB::shared();
    const Rec company = db.add("company", {}, {}, {{"name", "Bench Co"}});
    db.setCompanyID(company.id);
    const Rec project = db.add("project", {}, {}, {{"name", "Big job"}});
    QList<Rec> batch;
    for (int i = 0; i < count; ++i) {
        Rec r = Rec::make("punch");
        r.company = company.id;
        r.project = project.id;
        r.f = {{"title", QString("Punch item %1").arg(i)}, {"location", "Level 2"}, {"status", "Open"}};
        batch.append(r);
    }
    db.saveAll(batch);
    const ModuleDef& m = *Modules::get("punch");
    Nav::shared().setSelected(m.id, batch[count / 2].id);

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
    // The edited record's row is in view, as when the user picked it from the list.
    screen->listView()->scrollTo(screen->model()->index(screen->model()->rowOf(batch[count / 2].id), 0));
    QApplication::processEvents();
    auto* field = qobject_cast<ThemedTextField*>(screen->editor()->editor("title")->input());
    field->setFocus();

    QList<double> ms, sendMs;
    const QString text = "and a longer description typed key by key, then some more of it";
    PaintCounter paints;
    app.installEventFilter(&paints);
    const int rounds = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 3;
    for (int round = 0; round < rounds; ++round)
        for (QChar c : text) {
            QElapsedTimer t;
            t.start();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
            sendMs.append(t.nsecsElapsed() / 1e6);
            // Settled: the coalesced refreshes ran and every repaint they asked for is done (a
            // refresh may queue more work; later turns find nothing left when all is done).
            for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
            ms.append(t.nsecsElapsed() / 1e6);
        }
    app.removeEventFilter(&paints);
    // The floor: the save alone, then for reference a full re-listing of the module.
    QList<double> saves;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        recBinding(batch[count / 2].id, "location").write(QString("Level %1").arg(i));
        saves.append(t.nsecsElapsed() / 1e6);
    }
    QApplication::processEvents();
    QElapsedTimer t2;
    t2.start();
    for (int i = 0; i < 5; ++i) screen->refreshNow();
    const double relistMs = t2.nsecsElapsed() / 1e6 / 5;
    const double p95 = percentile(ms, 0.95), floor95 = percentile(saves, 0.95);
    std::printf("| %d records | keystroke p50 %.2f ms, p95 %.2f ms, max %.2f ms | save alone p95 %.2f ms | %.2fx | "
                "p95 <= 16 ms |\n",
                count, percentile(ms, 0.5), p95, percentile(ms, 1.0), floor95, p95 / floor95);
    std::printf("  (key press and save p50 %.2f ms, p95 %.2f ms; ", percentile(sendMs, 0.5), percentile(sendMs, 0.95));
    std::printf("%lld keystrokes; full re-listing for reference %.1f ms; model resets %d, row updates %d)\n",
                static_cast<long long>(ms.size()), relistMs, screen->model()->resets(), screen->model()->rowUpdates());
    std::printf("  paint events per keystroke %.1f:", double(paints.total) / double(ms.size()));
    for (const auto& [cls, n] : paints.byClass)
        std::printf(" %s %.1f", qPrintable(cls), double(n) / double(ms.size()));
    std::printf("\n");
    return 0;
}
