#pragma once
// Painted pieces the shell's own widgets share, drawn in the current finish.
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;
class QAbstractScrollArea;
class QMenu;

namespace Look {
// The round metal disc: the chrome rim, a face inset by `inset` filled with the radial accent
// gradient (accent2, accent, deep) from the top-left corner (start radius 1, fixed; end radius
// `endRadius`), and a glow of accent at `glowOpacity` with `glowRadius` behind it.
void paintMetalDisc(QPainter& p, const QRectF& disc, double inset, double endRadius, double glowRadius,
                    double glowOpacity);
// A symbol with a soft glow of `glow` around it (radius `radius`).
void paintGlowSymbol(QPainter& p, const QRectF& r, const QString& symbol, double pixelSize, const QColor& c,
                     const QColor& glow, double radius);
// The capsule of the header's menus and swatches: `well` at 85 % with the 1-wide rim inside it.
void paintWellCapsule(QPainter& p, const QRectF& r);
// Thin themed scroll bars on a scroll area, following every change of finish and zoom.
void styleScrollBars(QAbstractScrollArea* area);
// A colour with an opacity.
QColor alpha(QColor c, double a);
}
