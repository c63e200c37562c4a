#pragma once
// Shared set-up of the shell's tests: temporary data and settings folders, the kit's look.
#include <QString>

namespace AppFixture {
// Points XDG_DATA_HOME, XDG_CONFIG_HOME and HOME at a fresh temporary folder; call before anything
// opens the store or the settings.
void isolate();
// The kit's palette and fonts on the application (after the QApplication exists).
void applyLook();
// Runs pending zero-time timers (coalesced refreshes) a few times.
void settle();
}
