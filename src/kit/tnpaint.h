#pragma once
// Painting helpers shared by the kit's widgets and by screens that draw their own surfaces:
// rounded shapes, the rim, the brushed texture, blurred shadows and glows, and the halo of a widget
// (a shadow or glow reaching outside its rectangle, painted by its parent under it).
#include <QColor>
#include <QGradientStops>
#include <QList>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <functional>

class QPainter;
class QWidget;
struct TnTheme;

namespace TnPaint {
// A rounded rectangle (radius clamped to half the shorter side) and a capsule.
QPainterPath rounded(const QRectF& r, qreal radius);
QPainterPath capsule(const QRectF& r);
// The rim: a `width`-wide border drawn wholly inside `shape`'s edge with the rim gradient of `t`
// running from the top to the bottom of `bounds`.
void rim(QPainter* p, const QPainterPath& shape, const QRectF& bounds, const TnTheme& t, qreal width);
// A border of `width` drawn inside the edge of `shape` with `brush`.
void innerBorder(QPainter* p, const QPainterPath& shape, qreal width, const QBrush& brush);
// The brushed-metal texture: lines 0.6 high every 1.6 (fixed), opacities (k mod 13)/13, k += 7919.
void brushedLines(QPainter* p, const QRectF& r, qreal opacity = 1.0);
// Number of lines brushedLines draws for a height (for tests): 0 when height <= 0.
int brushedLineCount(qreal height);
qreal brushedLineOpacity(int index);
// A soft shadow or glow of `shape` filled with `color`, blurred with `blur` radius, moved by
// (dx, dy). Cached as a pre-blurred image per shape size, colour and blur.
void shadow(QPainter* p, const QPainterPath& shape, const QColor& color, qreal blur, qreal dx = 0, qreal dy = 0);
// The same for a rounded rectangle of any size, drawn from one small pre-blurred image in nine slices.
void roundedShadow(QPainter* p, const QRectF& rect, qreal radius, const QColor& color, qreal blur, qreal dx = 0, qreal dy = 0);
// Blurs an ARGB32 premultiplied image in place (a three-pass box blur approximating a Gaussian).
void blur(QImage& img, qreal radius);
// Chrome drawn the same way again and again (an input box, a button of one size, label and state) is
// drawn once into an image and copied from then on: Qt's raster engine hands every translucent fill
// of more than a few dozen lines to its worker threads, and each hand-off costs far more than the
// copy. `draw` paints on the given painter in the coordinates of `r` (nothing outside it shows);
// `key` names everything it depends on besides the finish's colours, the zoom, the size of `r` and
// the device pixel ratio, which the cache adds. The result is the same as drawing directly (the
// drawing is laid on the same pixel grid); it is drawn directly when the painter is scaled,
// rotated, translucent or off the pixel grid. The cache is bounded (least recently used first out).
void cachedChrome(QPainter* p, const QRectF& r, const QByteArray& key, const std::function<void(QPainter*)>& draw);
// Drop every cached piece of chrome; turn the cache off and on (tests and look programs compare
// the two); the number of pieces drawn into the cache so far.
void clearChromeCache();
void setChromeCacheEnabled(bool on);
int chromeCacheMisses();

// Text filled with a gradient or colour, at a baseline.
void gradientText(QPainter* p, const QPointF& baseline, const QString& text, const QFont& font, const QBrush& fill);

// Legibility of labels on coloured fills. luminance: the relative luminance of a colour's RGB (0
// black … 1 white); contrast: the ratio of two colours' luminances (1 … 21; 4.5 reads as body text).
qreal luminance(const QColor& c);
qreal contrast(const QColor& a, const QColor& b);
// `top` with its own opacity laid on `under` (made opaque).
QColor over(const QColor& top, const QColor& under);
// The average of opaque colours (a gradient band under a label, sampled).
QColor mean(const QList<QColor>& colors);
// The colour at position t (0 … 1) of gradient stops.
QColor at(const QGradientStops& stops, qreal t);
// The label colour for text on the given fills (each one a colour some part of the label stands
// on): `preferred` while it reads at 4.5:1 on every fill, else whichever of `preferred` and
// `other` reads better on the worst of them. Translucent labels count as laid on each fill.
QColor labelOn(const QList<QColor>& fills, const QColor& preferred, const QColor& other);
// The usual pair: white, or black at 0.82.
QColor labelOn(const QList<QColor>& fills);
}  // namespace TnPaint

// A widget whose shadow or glow reaches outside its rectangle. Its parent paints the halo under it
// (kit widgets that hold children do so at the end of their own paint; other parents through an
// event filter the halo installs on them). Subclasses give the halo in their own coordinates.
class TnHalo {
public:
    virtual ~TnHalo() = default;
    // How far the halo reaches beyond the widget's rectangle on each side (logical pixels).
    virtual qreal haloReach() const = 0;
    // Paints the halo; the painter's origin is the widget's top-left corner.
    virtual void paintHalo(QPainter* p) const = 0;

    // Hook a widget into its parent's painting; call once in the widget's constructor.
    static void attach(QWidget* w);
    // Paints the halos of every visible child of `parent` that has one (kit containers call this
    // at the end of their own paintEvent, before the children paint).
    static void paintChildren(QWidget* parent, QPainter* p);
    // Asks the parent to repaint the area of `w`'s halo.
    static void refresh(QWidget* w);
};
