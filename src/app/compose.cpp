#include "app/compose.h"
#include "app/modulearea.h"
#include "exchange/qbscreen.h"
#include "hub/hubscreen.h"
#include "hub/reportsscreen.h"
#include "money/budgetscreen.h"
#include "money/jobcostscreen.h"
#include "money/payappscreen.h"
#include "records/screen.h"
#include "schedule/plansscreen.h"
#include "schedule/schedulescreen.h"
#include "shell/nav.h"
#include "store/db.h"

namespace QrCompose {

void registerScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ModuleArea::setCatalogueScreenFactory([](const ModuleDef& m, QWidget* parent) -> QWidget* {
        return new RecordScreen(m, parent);
    });
    // The schedule owns its print job: its title follows the chosen project and its name.
    ModuleArea::setScreenFactory(QStringLiteral("schedule"), [](const ModuleDef& m, QWidget* parent) -> QWidget* {
        return new ScheduleScreen(m, parent);
    });
    // Plan sheets own their print job (level 2, the selected sheet) while a project is shown.
    ModuleArea::setScreenFactory(QStringLiteral("plans"), [](const ModuleDef& m, QWidget* parent) -> QWidget* {
        return new PlansScreen(m, parent);
    });
    // The money screens own their print jobs while a project's content is shown.
    ModuleArea::setScreenFactory(QStringLiteral("budget"), [](const ModuleDef&, QWidget* parent) -> QWidget* {
        return new BudgetScreen(parent);
    });
    ModuleArea::setScreenFactory(QStringLiteral("jobcost"), [](const ModuleDef&, QWidget* parent) -> QWidget* {
        return new JobCostScreen(parent);
    });
    ModuleArea::setScreenFactory(QStringLiteral("payapps"), [](const ModuleDef&, QWidget* parent) -> QWidget* {
        return new PayAppScreen(parent);
    });
    ModuleArea::setScreenFactory(QStringLiteral("qb"), [](const ModuleDef&, QWidget* parent) -> QWidget* {
        return new QBExportScreen(DB::shared(), Nav::shared(), parent);
    });
    ModuleArea::setScreenFactory(
        QStringLiteral("hub"), [](const ModuleDef& m, QWidget* parent) -> QWidget* { return new HubScreen(m, parent); },
        QStringLiteral("Dashboard Summary"), [] { return std::optional<PrintSource>(HubScreen::printSource()); });
    ModuleArea::setScreenFactory(
        QStringLiteral("reports"), [](const ModuleDef& m, QWidget* parent) -> QWidget* { return new ReportsScreen(m, parent); },
        QStringLiteral("WIP Report"), [] { return std::optional<PrintSource>(ReportsScreen::wipSource()); });
}

}  // namespace QrCompose
