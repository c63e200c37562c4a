#pragma once
// The application's own help pages: five fixed pages, then one page per module made from the
// catalogue (its fields, line items, who may open it, whether it follows the project filter).
#include "kit/tnhelp.h"
#include "store/modules.h"
#include <QHash>

namespace QrHelp {
// The application name shown in windows, menus and help.
inline constexpr const char* appName = "KOVA Quarrow Zuz";
// "quickstart", "keys", "companies", "printing", "backup", then one page per module in catalogue order.
QList<HelpPage> pages();
HelpPage page(const ModuleDef& m);
QString fieldHelp(const FT& type);
// The modules whose screen has a Print button but no PDF button, and those with neither; every
// other screen has both (a record list's PDF is on the chosen record). The Quick Start says so.
const QStringList& printOnly();
const QStringList& noPrint();
// The extra blocks of the modules that have them.
const QHash<QString, QList<HelpBlock>>& extra();
// Who may open a module, as a sentence.
QString whoCanUse(const ModuleDef& m);
}
