#pragma once
// The Dashboard Summary: the printed form of the Command Hub (key figures, the projects, the alerts)
// for one project or for every active project of the current company.
#include "store/db.h"
#include <QString>
#include <optional>

namespace PrintReports {
// The page for `project` (none: every project not "Complete"), with the "Printed" line; money
// parts only when the current role may see money.
QString hubHTML(const std::optional<Rec>& project, const DB& db = DB::shared());
}  // namespace PrintReports
