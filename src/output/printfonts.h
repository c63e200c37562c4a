#pragma once
// The faces of printed pages. Pages ask for 'Helvetica Neue'; it maps to Liberation Sans, embedded
// in the program, so a printout breaks into the same pages on every machine.
#include <QFont>
#include <QString>

class QPaintDevice;

namespace PrintFonts {
// Registers the embedded faces once and maps the page family onto them. Gives the family name.
QString family();
// Layout units per point: text is laid out at 720 dpi, so that hairlines and paddings keep their
// fractions of a point.
constexpr double unitsPerPoint = 10;
// The 720-dpi device print layouts are made for.
QPaintDevice* layoutDevice();
// The family at that size in points, for a painter on `device` whose unit has been scaled to one
// point (a font's size is otherwise taken at the device's own resolution).
QFont font(double points, bool bold, const QPaintDevice* device);
}  // namespace PrintFonts
