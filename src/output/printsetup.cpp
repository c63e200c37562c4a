#include "output/printsetup.h"
#include "kit/tnabout.h"

namespace PrintSetup {
void pageSetup()
{
    TnAlert::show("Page Setup", "Page Setup is not available yet in this version.");
}
}
