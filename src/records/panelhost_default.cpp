// Stand-ins for the module panels until panels*.cpp define them: no panel anywhere.
// Weak symbols, so a real definition wins; still, delete this file when the real RecordPanels
// functions land (a static archive may otherwise resolve them here first).
#include "panelhost.h"

namespace RecordPanels {
__attribute__((weak)) QWidget* above(const ModuleDef&, const QString&, QWidget*) { return nullptr; }
__attribute__((weak)) QWidget* below(const ModuleDef&, const QString&, QWidget*) { return nullptr; }
__attribute__((weak)) QWidget* photos(const QString&, QWidget*) { return nullptr; }
}
