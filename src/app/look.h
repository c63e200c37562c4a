#pragma once
// The shell's small bridge to the appearance kit: zoomed lengths and fonts, the finish's colours by
// name, the appearance-changed hook and the painted pieces the shell's own widgets share.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QWidget;

namespace Look {
double zoom();
// A length at 100 % times the zoom.
int len(double points);
double lenF(double points);
// A zoomed font (size in points at 100 %); rounded picks the rounded family.
QFont font(double size, int weight, bool rounded = false);
QFont mono(double size, int weight);
// A colour of the current finish by its field name ("text", "dim", "accent", ...).
QColor color(const QString& name);
// Run fn (with the widget alive) whenever the finish or the zoom changes.
void onChange(QWidget* owner, std::function<void()> fn);

// A symbol of the icon layer drawn centred in r.
void paintSymbol(QPainter& p, const QRectF& r, const QString& symbol, double pixelSize, const QColor& c,
                 bool bold = false);
// A symbol with a soft glow around it.
void paintGlowSymbol(QPainter& p, const QRectF& r, const QString& symbol, double pixelSize, const QColor& c,
                     const QColor& glow, double radius);
// The metal rim gradient of the finish over a vertical span.
void setRimBrush(QPainter& p, const QRectF& r, double width);
// The metal disc (rim, radial accent face) with a glow of accent at glowOpacity.
void paintMetalDisc(QPainter& p, const QRectF& disc, double inset, double glowRadius, double glowOpacity);
}
