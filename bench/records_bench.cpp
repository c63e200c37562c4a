// Typing into a record of a module that lists 10,000 records of its kind: time per keystroke,
// from the key press until the store, the list and the editor have refreshed.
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
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
        const QString d = tmp.path() + "/" + v;
        QDir().mkpath(d);
        qputenv(v, d.toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DB& db = DB::shared();
    const Rec company = db.add("company", {}, {}, {{"name", "Bench Co"}});
    db.setCompanyID(company.id);
    const Rec project = db.add("project", {}, {}, {{"name", "Big job"}});
    QList<Rec> batch;
    for (int i = 0; i < 10000; ++i) {
        Rec r = Rec::make("punch");
        r.company = company.id;
        r.project = project.id;
        r.f = {{"title", QString("Punch item %1").arg(i)}, {"location", "Level 2"}, {"status", "Open"}};
        batch.append(r);
    }
    db.saveAll(batch);
    const ModuleDef& m = *Modules::get("punch");
    Nav::shared().setSelected(m.id, batch[5000].id);

    QWidget window;
    window.resize(1500, 900);
    auto* lay = new QVBoxLayout(&window);
    auto* screen = new RecordScreen(m, &window);
    lay->addWidget(screen);
    window.show();
    QApplication::processEvents();
    auto* field = qobject_cast<ThemedTextField*>(screen->editor()->editor("title")->input());
    field->setFocus();

    QList<double> ms;
    const QString text = "and a longer description typed key by key";
    for (QChar c : text) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QApplication::processEvents();
        ms.append(t.nsecsElapsed() / 1e6);
    }
    // Where the time goes: the save alone, and the list refresh alone.
    QElapsedTimer t2;
    t2.start();
    for (int i = 0; i < 20; ++i) recBinding(batch[5000].id, "location").write(QString("Level %1").arg(i));
    const double saveMs = t2.nsecsElapsed() / 1e6 / 20;
    QApplication::processEvents();
    t2.restart();
    for (int i = 0; i < 20; ++i) screen->refreshNow();
    const double refreshMs = t2.nsecsElapsed() / 1e6 / 20;
    std::printf("records: save %.2f ms, list refresh %.2f ms\n", saveMs, refreshMs);
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("records: 10000 punch items, %lld keystrokes: mean %.2f ms, median %.2f ms, max %.2f ms; "
                "model resets %d, row updates %d\n",
                static_cast<long long>(ms.size()), sum / ms.size(), ms[ms.size() / 2], ms.last(),
                screen->model()->resets(), screen->model()->rowUpdates());
    return 0;
}
