#include "app/compose.h"
#include "app/modulearea.h"
#include "records/screen.h"
#include "schedule/schedulescreen.h"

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
}

}  // namespace QrCompose
