// Renders the schedule of the sample company's first project in every finish at 100 % and 200 %,
// and a 500-task plan scrolled to its middle, into PNG files for looking at them; and the
// schedule saved as PDF (schedule.pdf), for a look through pdftoppm.
// Usage: bench_schedule_look <folder>
#include "exchange/sample.h"
#include "kit/kit.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "schedule/ganttchart.h"
#include "schedule/ganttview.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

namespace {
void shoot(const QString& projectId, const QString& file, int scrollTo = -1)
{
    QWidget window;
    kovaRoot(&window);
    auto* lay = new QVBoxLayout(&window);
    lay->setContentsMargins(tnPx(20), tnPx(20), tnPx(20), tnPx(20));
    auto* view = new GanttView(*Modules::get("schedule"), projectId, &window);
    lay->addWidget(view);
    window.resize(1500, 940);
    window.show();
    QApplication::processEvents();
    if (scrollTo >= 0) {
        // The middle row at the top, and the chart scrolled sideways to its bar.
        const auto& plan = view->chart()->plan();
        const auto m = view->chart()->metrics();
        view->chartArea()->verticalScrollBar()->setValue(m.headerH + scrollTo * m.rowH);
        view->chartArea()->horizontalScrollBar()->setValue(int(m.x(plan.rows[scrollTo].start)) - 300);
    }
    QApplication::processEvents();
    window.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}
}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const QString d = tmp.path() + "/" + v;
        QDir().mkpath(d);
        qputenv(v, d.toUtf8());
    }
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    TnUI::shared().applyPalette();
    Sample::create();
    DB& db = DB::shared();
    const QList<Rec> projects = db.list("project");
    if (projects.isEmpty())
        return 1;
    for (const TnTheme& t : TnTheme::all()) {
        TnUI::shared().setTheme(t);
        for (const double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            shoot(projects.first().id, QString("%1/schedule-%2-%3.png").arg(out, t.id).arg(int(z * 100)));
        }
    }
    TnUI::shared().setTheme(TnTheme::all().first());
    TnUI::shared().setZoom(1.0);
    {
        TnSystem::ScopedAnswers answers;
        answers->saveFile = [&](const QString&, const QString&, const QString&) { return out + "/schedule.pdf"; };
        GanttView view(*Modules::get("schedule"), projects.first().id);
        view.pdfButton()->click();
        std::printf("%s/schedule.pdf\n", qPrintable(out));
    }

    // A plan of 500 tasks, scrolled to its middle.
    const Rec big = db.add("project", {}, {}, {{"name", "Five hundred tasks"}, {"start", Sample::d(-200)}});
    QList<Rec> made;
    QString previous;
    for (int k = 0; k < 500; ++k) {
        Rec r = Rec::make("task");
        r.company = db.companyID();
        r.project = big.id;
        r.f = {{"name", QString("Task %1").arg(k + 1)}, {"duration", QString::number(1 + (k * 7) % 30)},
               {"progress", QString::number((k * 13) % 101)}, {"sort", QString::number(k + 1)}};
        if (!previous.isEmpty())
            r.f.insert("preds", previous + (k % 5 == 0 ? "," + made[k - 3].id : QString()));
        previous = r.id;
        made.append(r);
    }
    db.saveAll(made);
    shoot(big.id, out + "/schedule-500-middle.png", 250);
    return 0;
}
