// Stand-ins for the module panels until panels*.cpp define them: no panel anywhere.
// Delete this file when the real RecordPanels functions land.
#include "panelhost.h"

namespace RecordPanels {
QWidget* above(const ModuleDef&, const QString&, QWidget*) { return nullptr; }
QWidget* below(const ModuleDef&, const QString&, QWidget*) { return nullptr; }
QWidget* photos(const QString&, QWidget*) { return nullptr; }
}
