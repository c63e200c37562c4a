// Renders the money screens with the sample company into PNG files for looking at them: the
// picker, project 1's pay applications (the schedule of values open), budget and job cost, at
// 100 %, 150 % and 200 % in two finishes; application 1 (approved, locked) and 2 (draft); a
// cost over budget so one spent bar runs over. Usage: bench_money_gallery <folder>
#include "benchenv.h"
#include "exchange/sample.h"
#include "kit/tnui.h"
#include "money/budgetscreen.h"
#include "money/jobcostscreen.h"
#include "money/payappscreen.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

namespace {
void settle()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

template <class Screen>
void shoot(const QString& file, std::function<void(Screen&)> prepare = {})
{
    QWidget window;
    kovaRoot(&window);
    auto* lay = new QVBoxLayout(&window);
    lay->setContentsMargins(tnPx(16), tnPx(16), tnPx(16), tnPx(16));
    auto* s = new Screen(&window);
    lay->addWidget(s);
    window.resize(int(1500 * TnUI::shared().zoom()), int(950 * TnUI::shared().zoom()));
    window.show();
    settle();
    if (prepare)
        prepare(*s);
    s->flush();
    settle();
    window.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}
}  // namespace

int main(int argc, char** argv)
{
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("money-gallery");
    QDir().mkpath(out);
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp, false);
    QApplication app(argc, argv);
    TnUI::shared().applyPalette();
    Sample::create();
    DB& db = DB::shared();
    const QList<Rec> projects = db.list("project");
    const QString theme2 = TnTheme::all().value(3).id;
    // One cost code over its budget, for the over-budget bar.
    const Calc::JobCost jc = db.jobCost(projects.value(0).id);
    if (!jc.order.isEmpty())
        db.add("expense", projects.value(0).id, "", {{"costCode", jc.order.value(1)}, {"amount", "9000000"},
                                                     {"vendor", "Rock & Sons <Ready Mix>"}});
    const QList<Rec> apps = db.list("pay_app", projects.value(0).id);

    for (const QString& theme : {TnTheme::all().first().id, theme2})
        for (double zoom : {1.0, 1.5, 2.0}) {
            TnUI::shared().setTheme(theme);
            TnUI::shared().setZoom(zoom);
            const QString tag = QString("%1-%2").arg(theme).arg(int(zoom * 100));
            Nav::shared().setProjectID(QString());
            shoot<BudgetScreen>(out + "/picker-" + tag + ".png");
            Nav::shared().setProjectID(projects.value(0).id);
            Nav::shared().setSelected("payapps", QString());
            shoot<PayAppScreen>(out + "/payapps-" + tag + ".png", [](PayAppScreen& s) { s.setShowSOV(true); });
            Nav::shared().setSelected("payapps", apps.value(0).id);
            shoot<PayAppScreen>(out + "/payapp1-" + tag + ".png");
            shoot<BudgetScreen>(out + "/budget-" + tag + ".png");
            shoot<JobCostScreen>(out + "/jobcost-" + tag + ".png");
        }
    return 0;
}
