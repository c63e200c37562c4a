#pragma once
// Report pieces of the printouts: the "Printed" date line and the list log of a module.
#include "output/printcenter.h"
#include "store/rec.h"
#include <QList>
#include <QString>
#include <optional>

struct ModuleDef;

namespace PrintReports {
// "<p style='font-size:9pt;color:#444'>Printed " + today in the medium date style + "</p>",
// read from the clock at each call.
QString dateLine();
// The list log of a module: header titled with the module title and " Log", the date line, one
// row per record in the given order with the module's list columns ("Project" first for a
// per-project module printed for all projects), and the count line.
QString listHTML(const ModuleDef& m, const QList<Rec>& rows, const std::optional<QString>& project);
// The same page as a print source that gives the list's rows one by one (rows past the page cap
// are then never laid out); its page() is listHTML.
PrintSource listSource(const ModuleDef& m, const QList<Rec>& rows, const std::optional<QString>& project);
}  // namespace PrintReports
