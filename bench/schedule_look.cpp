// Renders the schedule of the sample company's first project in every finish at 100 % and 200 %,
// and a 500-task plan scrolled to its middle, into PNG files for looking at them; and the
// schedule saved as PDF (schedule.pdf), for a look through pdftoppm. Also a change order in the
// record editor in two finishes (a field with the focus, a money box in error), as the input boxes
// and buttons the schedule shares with every editor look there.
// Usage: bench_schedule_look <folder> [--direct]  (--direct: chrome drawn without its cache, to
// compare the pictures with those drawn from it)
#include "exchange/sample.h"
#include "kit/kit.h"
#include "kit/tncontrols.h"
#include "kit/tnpaint.h"
#include "kit/tnsystem.h"
#include "records/inputs.h"
#include "records/fieldeditor.h"
#include "records/screen.h"
#include "shell/nav.h"
#include "schedule/ganttchart.h"
#include "schedule/ganttview.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include "benchenv.h"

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
// The record editor of a change order: the title field focused, the first money box in error.
void shootEditor(const QString& file)
{
    const ModuleDef& m = *Modules::get("cos");
    const QList<Rec> cos = DB::shared().list("co");
    if (cos.isEmpty())
        return;
    Nav::shared().setProjectID(cos.first().project);
    Nav::shared().setSelected(m.id, cos.first().id);
    QWidget window;
    kovaRoot(&window);
    auto* lay = new QVBoxLayout(&window);
    auto* screen = new RecordScreen(m, &window);
    lay->addWidget(screen);
    window.resize(1500, 940);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    for (NumberField* money : screen->findChildren<NumberField*>()) {
        if (!money->isMoney() || !money->isVisible())
            continue;
        for (const QChar c : QStringLiteral("12x")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(money->box(), &press);
        }
        break;
    }
    for (ThemedTextField* f : screen->findChildren<ThemedTextField*>())
        if (f->isVisible() && !f->parentWidget()->inherits("NumberField")) {
            f->setFocus();
            break;
        }
    QApplication::processEvents();
    window.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}
}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp, false);
    QApplication app(argc, argv);
    const QString out = argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    if (app.arguments().contains(QStringLiteral("--direct")))
        TnPaint::setChromeCacheEnabled(false);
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
    for (const TnTheme& t : {TnTheme::all().first(), TnTheme::all().last()})
        for (const double z : {1.0, 2.0}) {
            TnUI::shared().setTheme(t);
            TnUI::shared().setZoom(z);
            shootEditor(QString("%1/editor-%2-%3.png").arg(out, t.id).arg(int(z * 100)));
        }
    Nav::shared().setProjectID(QString());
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
