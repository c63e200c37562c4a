#pragma once
// Report pieces of the printouts: the "Printed" date line and the list log of a module.
#include <QString>

namespace PrintReports {
// "<p style='font-size:9pt;color:#444'>Printed " + today in the medium date style + "</p>",
// read from the clock at each call.
QString dateLine();
}  // namespace PrintReports
