/*
 * Implements the Look bridge with fixed values. The zoom is always 1, so lengths and font sizes
 * only get rounded. Colours come from one fixed name table, the change hook keeps nothing, and
 * every symbol is painted as a filled dot whatever its name. The rim and disc painters build their
 * gradients from that same table.
 */
#include "app/look.h"
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QWidget>

namespace Look {

double zoom() { return 1.0; }
// Rounds to the nearest whole pixel, halves away from zero: 2.5 gives 3 and 2.4 gives 2.
int len(double points) { return int(std::lround(points * zoom())); }
double lenF(double points) { return points * zoom(); }

QFont font(double size, int weight, bool)
{
    QFont f;
    // Never below one pixel, so a tiny or zero size still yields a usable pixel size.
    f.setPixelSize(std::max(1, int(std::lround(size * zoom()))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont mono(double size, int weight)
{
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(std::max(1, int(std::lround(size * zoom()))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QColor color(const QString& name)
{
    static const QHash<QString, QColor> c{
        {"deep", QColor("#070b14")},    {"base", QColor("#0e1524")},     {"panel", QColor("#151e31")},
        {"raised", QColor("#1d2940")},  {"accent", QColor("#2f7df6")},   {"accent2", QColor("#6fb2ff")},
        {"well", QColor("#0a101c")},    {"dim", QColor("#8a97ad")},      {"text", QColor("#e8eef8")},
        {"metalHi", QColor("#e6ebf2")}, {"metalMid", QColor("#8e99aa")}, {"metalLo", QColor("#3c4555")}};
    // A name missing from the table gives magenta.
    return c.value(name, Qt::magenta);
}

void onChange(QWidget*, std::function<void()>) {}

void paintSymbol(QPainter& p, const QRectF& r, const QString&, double pixelSize, const QColor& c, bool)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The dot's radius is a third of the pixel size: 12 gives a radius of 4, a dot 8 across.
    p.drawEllipse(r.center(), pixelSize / 3, pixelSize / 3);
    p.restore();
}

void paintGlowSymbol(QPainter& p, const QRectF& r, const QString& symbol, double pixelSize, const QColor& c,
                     const QColor&, double)
{
    paintSymbol(p, r, symbol, pixelSize, c);
}

void setRimBrush(QPainter& p, const QRectF& r, double width)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    QColor hi = color("metalHi"), mid = color("metalMid"), lo = color("metalLo");
    hi.setAlphaF(0.95);
    QColor mid6 = mid;
    mid6.setAlphaF(0.6);
    QColor mid8 = mid;
    mid8.setAlphaF(0.8);
    g.setColorAt(0, hi);
    // Stops at thirds: bright near the top, half-clear mid, dark lo, then mid again at the bottom
    // edge.
    g.setColorAt(1.0 / 3, mid6);
    g.setColorAt(2.0 / 3, lo);
    g.setColorAt(1, mid8);
    p.setPen(QPen(QBrush(g), width));
}

void paintMetalDisc(QPainter& p, const QRectF& disc, double inset, double, double)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color("metalMid"));
    p.drawEllipse(disc);
    // Centred on the disc's top-left corner with a radius of its full width, so the face is
    // brightest toward that corner.
    QRadialGradient g(disc.topLeft(), disc.width());
    g.setColorAt(0, color("accent2"));
    g.setColorAt(0.5, color("accent"));
    g.setColorAt(1, color("deep"));
    p.setBrush(g);
    // The face is shrunk by inset on every side, leaving a ring of metalMid around it: a 40-wide
    // disc with inset 3 gets a 34-wide face.
    p.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
    p.restore();
}

}  // namespace Look
