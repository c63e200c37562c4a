#include "app/compose.h"
#include "app/modulearea.h"
#include "records/screen.h"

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
}

}  // namespace QrCompose
