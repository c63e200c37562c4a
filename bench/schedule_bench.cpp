// The schedule screen on plans of 500 and 5,000 tasks (chains, every fifth task after two,
// durations 1 to 30), each figure beside its floor measured in the same run:
//   dates   DB::scheduleDates alone, against listing the plan's task records (listRefs);
//   edit    one DAYS edit: save, the screen's refresh (list, dates, chart plan, rows) and the
//           paint of the chart's visible part and the edited row, against the bare save of the
//           same record;
//   paint   one 1,400 x 800 part of the chart at the first, middle and last rows, against
//           filling the same area with one colour;
//   scroll  one page down, list and chart painted, against filling their area with one colour;
//   open    making and showing the screen until its first paint, against listing and dating the
//           plan; with the number of widgets it made;
//   pdf     the PDF button to the file written (the page built, laid out and written), against
//           the rich-text engine alone laying the same page out on US Letter.
// Run a Release build: bench_schedule_bench [--no-pdf]
#include "benchenv.h"
#include "kit/tnui.h"
#include "records/binding.h"
#include "schedule/ganttchart.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "schedule/ganttview.h"
#include "schedule/scheduleprint.h"
#include "schedule/scheduletasklist.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double timeMs(int runs, F f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        f(i);
        t.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(t);
}

void line(const char* what, int tasks, double ms, double floorMs)
{
    std::printf("%-28s %5d tasks  %9.3f ms   floor %9.3f ms   ratio %6.1f\n", what, tasks, ms, floorMs,
                floorMs > 0 ? ms / floorMs : 0.0);
}

QStringList fill(DB& db, const QString& project, int count)
{
    QList<Rec> made;
    QStringList ids;
    for (int k = 0; k < count; ++k) {
        Rec t = Rec::make("task");
        t.company = db.companyID();
        t.project = project;
        t.f = {{"name", QString("Task %1 of the plan").arg(k + 1)},
               {"duration", QString::number(1 + (k * 7) % 30)},
               {"progress", QString::number((k * 13) % 101)},
               {"sort", QString::number(k + 1)}};
        if (k == 0)
            t.f.insert("start", "2025-03-03");
        else
            t.f.insert("preds", k % 5 == 0 && k >= 3 ? ids.last() + "," + ids[k - 3] : ids.last());
        ids.append(t.id);
        made.append(t);
    }
    db.saveAll(made);
    return ids;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    DB& db = DB::shared();
    const Rec company = db.add("company", {}, {}, {{"name", "Bench Co"}});
    db.setCompanyID(company.id);
    const ModuleDef& m = *Modules::get("schedule");
    // "--edit-runs=N" repeats the edit N times (for a profiler); the median is still printed.
    int editRuns = 20;
    for (const QString& a : app.arguments())
        if (a.startsWith(QStringLiteral("--edit-runs=")))
            editRuns = std::max(1, a.mid(12).toInt());

    for (const int n : {500, 5000}) {
        const Rec project = db.add("project", {}, {}, {{"name", QString("Plan of %1").arg(n)}, {"start", "2025-03-03"}});
        const QStringList ids = fill(db, project.id, n);

        const double dates = timeMs(30, [&](int) { (void)db.scheduleDates(project.id); });
        const double list = timeMs(30, [&](int) { (void)db.listRefs("task", project.id); });
        line("dates", n, dates, list);

        // Opening: the view made, shown and painted once (after a first view has loaded the fonts
        // and styles every screen shares).
        if (n == 500) {
            auto* warm = new GanttView(m, project.id);
            warm->show();
            warm->repaint();
            delete warm;
        }
        GanttView* view = nullptr;
        const double open = timeMs(1, [&](int) {
            view = new GanttView(m, project.id);
            view->resize(1500, 900);
            view->show();
            view->repaint();
        });
        const double openFloor = timeMs(5, [&](int) {
            (void)db.listRefs("task", project.id);
            (void)db.scheduleDates(project.id);
        });
        line("open", n, open, openFloor);
        std::printf("%-28s %5d tasks  %9lld widgets\n", "widgets after open", n,
                    (long long)view->findChildren<QWidget*>().size());

        // One edit of DAYS on a task in view, through the record binding as the editor writes.
        const QString edited = ids[3];
        // What shows the edit is painted into images (offscreen, a repaint of a window that is not
        // exposed would paint nothing): the chart's visible part and the edited task's row.
        const double edit = timeMs(editRuns, [&](int i) {
            recBinding(edited, "duration").write(QString::number(5 + i % 7));
            view->refreshNow();
            (void)view->chartArea()->viewport()->grab();
            (void)view->taskList()->rowFor(edited)->grab();
        });
        Rec r = *db.get(edited);
        const double save = timeMs(20, [&](int i) {
            r.f["duration"] = QString::number(5 + i % 7);
            db.save(r);
        });
        view->refreshNow();
        line("edit", n, edit, save);

        // Painting one viewport of the chart at the first, middle and last rows.
        GanttChart* chart = view->chart();
        QImage img(1400, 800, QImage::Format_ARGB32_Premultiplied);
        const double floorPaint = timeMs(20, [&](int) {
            QPainter p(&img);
            p.fillRect(img.rect(), Qt::white);
        });
        const int rows = chart->height();
        for (const auto& [name, y] : {std::pair{"paint first rows", 0}, std::pair{"paint middle rows", rows / 2 - 400},
                                      std::pair{"paint last rows", rows - 800}}) {
            const double ms = timeMs(20, [&](int) {
                QPainter p(&img);
                chart->render(&p, QPoint(), QRegion(QRect(0, y, 1400, 800)));
            });
            line(name, n, ms, floorPaint);
        }

        // A page down, list and chart painted into an image of the part that scrolls (offscreen, a
        // repaint of a window that is not exposed would paint nothing).
        QScrollBar* bar = view->chartArea()->verticalScrollBar();
        QWidget* scrolled = view->taskList()->parentWidget();
        bar->setValue(0);
        const double scroll = timeMs(20, [&](int) {
            bar->setValue(bar->value() + bar->pageStep());
            (void)scrolled->grab();
        });
        QImage whole(scrolled->size(), QImage::Format_ARGB32_Premultiplied);
        const double fillWhole = timeMs(20, [&](int) {
            QPainter p(&whole);
            p.fillRect(whole.rect(), Qt::white);
        });
        line("scroll one page", n, scroll, fillWhole);

        // The schedule saved as PDF, once (the 5,000-task page takes the better part of a minute;
        // "--no-pdf" leaves it out).
        if (!app.arguments().contains(QStringLiteral("--no-pdf"))) {
            const QString file = tmp.path() + "/schedule.pdf";
            TnSystem::ScopedAnswers answers;
            answers->saveFile = [&](const QString&, const QString&, const QString&) { return file; };
            const double pdf = timeMs(1, [&](int) { view->pdfButton()->click(); });
            const QString html = ScheduleOut::scheduleHTML(project.id);
            const double layout = timeMs(1, [&](int) {
                QTextDocument doc;
                doc.setHtml(html);
                doc.setPageSize(QPageSize(QPageSize::Letter).size(QPageSize::Point));
                (void)doc.pageCount();
            });
            line("schedule PDF", n, pdf, layout);
            std::printf("%-28s %5d tasks  %9.1f KB written\n", "  PDF file", n, double(QFileInfo(file).size()) / 1024.0);
        }
        delete view;
    }
    return 0;
}
