/*
 * Shared painting helpers: rounded paths and inner borders, a brushed texture laid from cached
 * tiles, box-blurred shadows cached by shape, colour, blur and pixel ratio, a bounded image cache
 * for repeated chrome, and colour-contrast helpers for picking label colours. Shadows of any shape
 * and nine-sliced rounded shadows share one cache. Halos work through two event filters.
 * TnHalo::attach installs a HaloWatcher on the halo widget, which asks the parent to repaint the
 * halo's area whenever the widget moves, resizes, shows, hides or changes parent. It also hooks
 * the parent with the shared HaloPainter, which paints the children's halos before the parent's
 * own paint. The widget properties "tnHaloHooked", "tnHaloPainted" and "tnPaintsHalos" hold the
 * state these pieces share.
 */
#include "tnpaint.h"
#include "tnui.h"
#include <QByteArray>
#include <QCache>
#include <QEvent>
#include <QMoveEvent>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace TnPaint {

QPainterPath rounded(const QRectF& r, qreal radius) {
    QPainterPath path;
    // Example: a 40×20 rectangle asked for radius 15 gets 10, so the two short sides become half
    // circles.
    const qreal rr = std::clamp<qreal>(radius, 0, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, rr, rr);
    return path;
}

// Half the shorter side as radius turns the short ends into full semicircles.
QPainterPath capsule(const QRectF& r) { return rounded(r, std::min(r.width(), r.height()) / 2); }

void innerBorder(QPainter* p, const QPainterPath& shape, qreal width, const QBrush& brush) {
    // A zero or negative width draws nothing.
    if (width <= 0) return;
    // The ring between the shape and the shape shrunk by `width`: stroke twice as wide, clipped to the shape.
    p->save();
    // IntersectClip keeps any clip the caller already set, and save/restore puts back the clip,
    // pen and brush afterwards.
    p->setClipPath(shape, Qt::IntersectClip);
    QPen pen(brush, width * 2);
    // Round joins keep the stroke from poking out in miter points at sharp corners of the shape.
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPath(shape);
    p->restore();
}

void rim(QPainter* p, const QPainterPath& shape, const QRectF& bounds, const TnTheme& t, qreal width) {
    innerBorder(p, shape, width, QBrush(t.rim(bounds.top(), bounds.bottom())));
}

int brushedLineCount(qreal height) {
    // Written as !(height > 0) so that NaN also gives zero.
    if (!(height > 0)) return 0;
    int n = 0;
    // Counts the lines starting below the height, e.g. height 4 → lines at 0, 1.6 and 3.2 → 3.
    for (qreal y = 0; y < height; y += 1.6) ++n;
    return n;
}

qreal brushedLineOpacity(int index) {
    // Computed in long long so a large index times 7919 cannot overflow; e.g. index 3 → 23757 mod
    // 13 = 6 → 6/13.
    const long long k = (long long)index * 7919;
    return qreal(k % 13) / 13.0;
}

// The texture repeats every 130 lines (208 points, a whole number): drawn once into a tile per
// opacity and pixel ratio, then laid down with one fill.
static const QImage& brushedTile(qreal opacity, qreal dpr) {
    // Every tile made is kept for the life of the process; the hash is never cleared.
    static QHash<quint64, QImage> tiles;
    // Opacity in steps of 1/10000 sits above bit 20, and the pixel ratio in hundredths sits below
    // it.
    const quint64 key = (quint64(std::lround(opacity * 10000)) << 20) ^ quint64(std::lround(dpr * 100));
    auto it = tiles.find(key);
    if (it == tiles.end()) {
        // 208 is 130 lines of 1.6. Because 7919 mod 13 is 2, the opacities repeat every 13 lines,
        // so 130 lines tile seamlessly.
        const int w = 64, h = 208;
        QImage img(int(std::ceil(w * dpr)), int(std::ceil(h * dpr)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter tp(&img);
        tp.setRenderHint(QPainter::Antialiasing);  // the lines fall between pixels
        tp.scale(dpr, dpr);
        tp.setPen(Qt::NoPen);
        long long k = 0;
        // k follows the same sequence as brushedLineOpacity, so the tile matches the per-line
        // values the tests check.
        for (int i = 0; i < 130; ++i, k += 7919) {
            const qreal a = qreal(k % 13) / 13.0 * opacity;
            if (a <= 0) continue;
            tp.fillRect(QRectF(0, i * 1.6, w, 0.6), QColor(255, 255, 255, int(std::lround(a * 255))));
        }
        tp.end();
        it = tiles.insert(key, img);
    }
    return *it;
}

// Zero or negative height, or no opacity, draws nothing.
void brushedLines(QPainter* p, const QRectF& r, qreal opacity) {
    if (!(r.height() > 0) || opacity <= 0) return;
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    QBrush brush(brushedTile(opacity, dpr));
    QTransform t;
    // The texture starts at the rectangle's own top-left, not at the painter's origin. The 1/dpr
    // scale maps the tile's device pixels back to logical units.
    t.translate(r.left(), r.top());
    t.scale(1.0 / dpr, 1.0 / dpr);
    brush.setTransform(t);
    p->fillRect(r, brush);
}

// One pass of a box blur of width 2r+1 along rows (horizontal) or columns.
static void boxPass(QImage& img, int r, bool horizontal) {
    if (r <= 0) return;
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w, len = horizontal ? w : h;
    std::vector<int> acc(4);
    // The line is copied first so the running sums read the original pixels while the line is
    // being overwritten.
    std::vector<quint32> buf(len);
    const int div = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto px = [&](int i) -> quint32& {
            return horizontal ? reinterpret_cast<quint32*>(img.scanLine(l))[i]
                              : reinterpret_cast<quint32*>(img.scanLine(i))[l];
        };
        for (int i = 0; i < len; ++i) buf[i] = px(i);
        int s[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= len) return;
            const quint32 v = buf[i];
            s[0] += sign * int((v >> 24) & 0xff);
            s[1] += sign * int((v >> 16) & 0xff);
            s[2] += sign * int((v >> 8) & 0xff);
            s[3] += sign * int(v & 0xff);
        };
        // The window starts as −r…r around pixel 0, and positions outside the line add nothing.
        // Near the ends the sum is still divided by 2r+1, so edges fade toward transparent.
        for (int i = -r; i <= r; ++i) add(i, 1);
        for (int i = 0; i < len; ++i) {
            // The average is written, then the window slides: pixel i−r leaves and i+r+1 enters.
            // An average never exceeds 255, so each channel stays within its byte.
            px(i) = (quint32(s[0] / div) << 24) | (quint32(s[1] / div) << 16) | (quint32(s[2] / div) << 8) | quint32(s[3] / div);
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

void blur(QImage& img, qreal radius) {
    // A radius of 0.1 or less leaves the image untouched.
    if (radius <= 0.1) return;
    // boxPass reads pixels as packed 32-bit words, so any other format is converted first.
    if (img.format() != QImage::Format_ARGB32_Premultiplied) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes approximate a Gaussian whose sigma is half the blur radius.
    const qreal sigma = radius / 2.0;
    // Box half-width from sigma for three passes, at least 1. Example: radius 8 → sigma 4 →
    // √(12·16/3+1) ≈ 8.06 → /2 → 4.
    const int r = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    for (int i = 0; i < 3; ++i) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
}

// One cache serves both shadow and roundedShadow. Past 400 entries it is emptied whole rather than
// trimmed.
static QHash<quint64, QImage>& shadowCache() {
    static QHash<quint64, QImage> cache;
    return cache;
}

// A key for a cached shadow: the shape relative to its corner, the colour, the blur and the pixel ratio.
static quint64 shadowKey(const QPainterPath* shape, const QRectF& b, const QColor& color, qreal blurRadius, qreal dpr,
                         qreal extra = 0) {
    std::vector<double> v;
    v.reserve(6 + (shape ? 2 * shape->elementCount() : 0));
    v.push_back(double(color.rgba()));
    v.push_back(blurRadius);
    v.push_back(dpr);
    // `extra` keeps the key apart between calls that share colour, blur and ratio; roundedShadow
    // passes rr + 1e6 here.
    v.push_back(extra);
    v.push_back(b.width());
    v.push_back(b.height());
    if (shape)
        for (int i = 0; i < shape->elementCount(); ++i) {
            const auto e = shape->elementAt(i);
            // Rounded to 1/100 so that equal shapes at other positions share their image.
            v.push_back(std::round((e.x - b.left()) * 100) + 0.25 * int(e.type));
            v.push_back(std::round((e.y - b.top()) * 100));
        }
    // Two hashes with different seeds, plus the value count in the top byte, make up the 64-bit
    // key.
    const size_t h1 = qHashBits(v.data(), v.size() * sizeof(double), 0x9e3779b9u);
    const size_t h2 = qHashBits(v.data(), v.size() * sizeof(double), 0x85ebca6bu);
    return (quint64(h1) << 32) ^ quint64(h2) ^ (quint64(v.size()) << 56);
}

void shadow(QPainter* p, const QPainterPath& shape, const QColor& color, qreal blurRadius, qreal dx, qreal dy) {
    // A fully transparent colour or an empty shape draws nothing.
    if (color.alpha() == 0 || shape.isEmpty()) return;
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    const QRectF b = shape.boundingRect();
    // Room for the blur to spread on every side; e.g. blur 10 → ceil(16) + 2 = 18.
    const int margin = int(std::ceil(blurRadius * 1.6)) + 2;
    const quint64 key = shadowKey(&shape, b, color, blurRadius, dpr);
    auto& cache = shadowCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 400) cache.clear();
        const QSize sz(int(std::ceil((b.width() + 2 * margin) * dpr)), int(std::ceil((b.height() + 2 * margin) * dpr)));
        QImage img(sz, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.scale(dpr, dpr);
            // The bounding box's top-left lands at (margin, margin). The image therefore depends
            // only on the shape relative to its corner, as the key does.
            ip.translate(margin - b.left(), margin - b.top());
            ip.fillPath(shape, color);
        }
        // The blur is applied in device pixels, so the radius is scaled by the ratio.
        blur(img, blurRadius * dpr);
        // With the ratio set, drawImage at 258 draws the image at its logical size.
        img.setDevicePixelRatio(dpr);
        it = cache.insert(key, img);
    }
    p->drawImage(QPointF(b.left() - margin + dx, b.top() - margin + dy), *it);
}

void roundedShadow(QPainter* p, const QRectF& rect, qreal radius, const QColor& color, qreal blurRadius, qreal dx,
                   qreal dy) {
    if (color.alpha() == 0 || rect.isEmpty()) return;
    // Same clamp as rounded.
    const qreal rr = std::clamp<qreal>(radius, 0, std::min(rect.width(), rect.height()) / 2);
    const int margin = int(std::ceil(blurRadius * 1.6)) + 2;
    // Corner size: the radius plus the reach of the blur into the shape.
    const int c = int(std::ceil(rr)) + margin;
    // Side of the square blurred once for all sizes. Example: rr 8, blur 10 → margin 18, c 26,
    // small 54.
    const qreal small = 2.0 * c + 2;
    // A rectangle no larger than that square in either direction is drawn as an ordinary shadow.
    if (rect.width() <= small || rect.height() <= small) {
        shadow(p, rounded(rect, rr), color, blurRadius, dx, dy);
        return;
    }
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // No shape and an empty rectangle leave the size out of the key, so one image serves every
    // size with this radius, colour, blur and ratio.
    const quint64 key = shadowKey(nullptr, QRectF(), color, blurRadius, dpr, rr + 1e6);
    auto& cache = shadowCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 400) cache.clear();
        // This image keeps ratio 1; the slice source rectangles at 303 are given in device pixels
        // instead.
        const int side = int(std::ceil((small + 2 * margin) * dpr));
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.scale(dpr, dpr);
            ip.fillPath(rounded(QRectF(margin, margin, small, small), rr), color);
        }
        blur(img, blurRadius * dpr);
        it = cache.insert(key, img);
    }
    const QImage& img = *it;
    // Nine slices: corners kept, edges and centre stretched.
    const qreal S = img.width() / dpr;           // source side in logical units
    // Each corner slice covers the radius plus the blur on both sides. With the example above, e =
    // 26 + 18 = 44 of S = 54 + 36 = 90, leaving a 2-unit middle slice to stretch.
    const qreal e = c + margin;                  // corner slice size (logical)
    // The destination is the rectangle grown by the margin and moved by the offset.
    const QRectF out = rect.adjusted(-margin, -margin, margin, margin).translated(dx, dy);
    const qreal xs[4] = {0, e, S - e, S}, ys[4] = {0, e, S - e, S};
    const qreal xd[4] = {out.left(), out.left() + e, out.right() - e, out.right()};
    const qreal yd[4] = {out.top(), out.top() + e, out.bottom() - e, out.bottom()};
    p->save();
    // Smooth transform keeps the stretched edge and centre slices from showing steps.
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRectF src(xs[i] * dpr, ys[j] * dpr, (xs[i + 1] - xs[i]) * dpr, (ys[j + 1] - ys[j]) * dpr);
            const QRectF dst(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]);
            p->drawImage(dst, img, src);
        }
    p->restore();
}

namespace {
// About 32 MB of chrome: a few thousand input boxes and buttons at 100 %, several hundred at 200 %.
QCache<QByteArray, QImage>& chromeCache() {
    // Costs are counted in KB, so 32 × 1024 means 32 MB. QCache drops the least recently used
    // entries once past that.
    static QCache<QByteArray, QImage> cache(32 * 1024);  // cost in KB
    return cache;
}
// Counts images made for the cache since start; clearChromeCache does not reset it.
int chromeMisses = 0;
bool chromeCacheOn = true;

// The finish's colours (a finish is known by its colours, not only its id), the zoom and the ratio.
void appendLook(QByteArray& k, qreal dpr) {
    const TnTheme& t = tnTheme();
    // Twelve theme colours are appended as raw 64-bit RGBA, followed by zoom and ratio as doubles.
    // Two finishes with the same colours therefore share entries.
    for (const QColor* c : {&t.deep, &t.base, &t.panel, &t.raised, &t.metalHi, &t.metalMid, &t.metalLo, &t.accent,
                            &t.accent2, &t.text, &t.dim, &t.well}) {
        const QRgba64 v = c->rgba64();
        k.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    const double look[2] = {TnUI::shared().zoom(), dpr};
    k.append(reinterpret_cast<const char*>(look), sizeof look);
}

// True when v is within 1e-6 of a whole number.
bool onGrid(qreal v) { return std::abs(v - std::round(v)) < 1e-6; }
}  // namespace

void cachedChrome(QPainter* p, const QRectF& r, const QByteArray& key, const std::function<void(QPainter*)>& draw) {
    // An empty rectangle draws nothing, cached or not.
    if (r.isEmpty()) return;
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // Laid on the same pixel grid as a direct drawing, or not at all: only a move (in whole device
    // pixels) is allowed between the widget and the device, and no group opacity.
    const QTransform dt = p->deviceTransform();
    const QPointF at = dt.map(r.topLeft());
    // The transform must be at most translate-and-scale, with a scale exactly equal to the ratio,
    // and the top-left must fall on a whole device pixel. Full opacity and SourceOver composition
    // are also required.
    const bool plain = chromeCacheOn && dt.type() <= QTransform::TxScale && std::abs(dt.m11() - dpr) < 1e-9 &&
                       std::abs(dt.m22() - dpr) < 1e-9 && onGrid(at.x()) && onGrid(at.y()) && p->opacity() >= 1.0 &&
                       p->compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!plain) {
        p->save();
        draw(p);
        p->restore();
        return;
    }
    // The size is appended to a copy of the caller's key, so one key at two sizes gives two
    // entries.
    QByteArray k = key;
    const double size[2] = {r.width(), r.height()};
    k.append(reinterpret_cast<const char*>(size), sizeof size);
    appendLook(k, dpr);
    auto& cache = chromeCache();
    QImage* img = cache.object(k);
    if (!img) {
        ++chromeMisses;
        // Subtracting 1e-6 stops floating error such as 30.0000001 from adding a pixel row or
        // column.
        auto* made = new QImage(int(std::ceil(r.width() * dpr - 1e-6)), int(std::ceil(r.height() * dpr - 1e-6)),
                                QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        // The image has the device's ratio before it is painted, so that the drawing (and the
        // shadows it may cache in turn) sees the same device as a direct drawing would.
        made->setDevicePixelRatio(dpr);
        {
            QPainter ip(made);
            // Shifts the painter so the drawing's coordinates in r land at the image's origin.
            ip.translate(-r.topLeft());
            draw(&ip);
        }
        // Drawn before insert: QCache takes ownership and may delete the image at once if its cost
        // exceeds the limit.
        p->drawImage(r.topLeft(), *made);
        // Cost in KB, at least 1 so that tiny images still count.
        cache.insert(k, made, int(std::max<qsizetype>(1, made->sizeInBytes() / 1024)));
        return;
    }
    // On a hit the image stays owned by the cache.
    p->drawImage(r.topLeft(), *img);
}

void clearChromeCache() { chromeCache().clear(); }
void setChromeCacheEnabled(bool on) { chromeCacheOn = on; }
int chromeCacheMisses() { return chromeMisses; }

// The text is filled as a glyph outline, so a gradient brush runs across the whole string.
void gradientText(QPainter* p, const QPointF& baseline, const QString& text, const QFont& font, const QBrush& fill) {
    QPainterPath path;
    path.addText(baseline, font, text);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, fill);
    p->restore();
}

}  // namespace TnPaint

// --- Halos ------------------------------------------------------------------------------------

namespace {
// Paints the halos of a non-kit parent's children before the parent's own paint.
class HaloPainter : public QObject {
public:
    // A single instance, never deleted, serves as the filter on every hooked parent.
    static HaloPainter* instance() {
        static HaloPainter* h = new HaloPainter;
        return h;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            // Parents whose "tnPaintsHalos" property is true are skipped; they paint the halos
            // themselves. The filter returns false, so the parent's own paint always follows and
            // covers the halos.
            if (!w->property("tnPaintsHalos").toBool()) {
                QPainter p(w);
                TnHalo::paintChildren(w, &p);
            }
        }
        return false;
    }
};

// Watches a widget with a halo: hooks its parent and asks it to repaint when the widget changes.
class HaloWatcher : public QObject {
public:
    using QObject::QObject;
    // Installed on the halo widget only, so the cast to QWidget holds.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
        // Before the parent changes, the halo's area in the old parent is repainted.
        case QEvent::ParentAboutToChange: TnHalo::refresh(w); break;
        case QEvent::Move:
            // The halo at the old place goes with the widget.
            if (QWidget* parent = w->parentWidget()) {
                // The reach last painted, as stored by refresh.
                const int r = w->property("tnHaloPainted").toInt();
                const QRect old(static_cast<QMoveEvent*>(e)->oldPos(), w->size());
                parent->update(old.adjusted(-r, -r, r, r));
            }
            TnHalo::refresh(w);
            break;
        // The new parent is hooked before the refresh, so the halo is painted there.
        case QEvent::ParentChange: hook(w); TnHalo::refresh(w); break;
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            TnHalo::refresh(w);
            break;
        default: break;
        }
        return false;
    }
    static void hook(QWidget* w) {
        QWidget* parent = w->parentWidget();
        // Without a parent there is nothing to hook yet; ParentChange hooks later. The property
        // makes sure each parent gets the filter only once.
        if (!parent || parent->property("tnHaloHooked").toBool()) return;
        parent->setProperty("tnHaloHooked", true);
        parent->installEventFilter(HaloPainter::instance());
    }
};
}  // namespace

namespace TnPaint {

qreal luminance(const QColor& c) {
    // Converts sRGB channels to linear light and then weights them; white gives 1, black gives 0.
    auto lin = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

qreal contrast(const QColor& a, const QColor& b) {
    const qreal la = luminance(a), lb = luminance(b);
    // The 0.05 added to both keeps black from dividing by zero; white on black gives 1.05/0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& under) {
    // The under colour's alpha is ignored, and the result is opaque; e.g. white at 0.5 over black
    // → mid grey.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)), float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

QColor mean(const QList<QColor>& colors) {
    // An empty list gives an invalid QColor; alpha is ignored.
    if (colors.isEmpty()) return {};
    qreal r = 0, g = 0, b = 0;
    for (const QColor& c : colors) {
        r += c.redF();
        g += c.greenF();
        b += c.blueF();
    }
    const qreal n = qreal(colors.size());
    return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
}

QColor at(const QGradientStops& stops, qreal t) {
    if (stops.isEmpty()) return {};
    // Stops are taken as sorted by position. A t at or before the first stop gives the first
    // colour, and a t past the last stop gives the last.
    if (t <= stops.first().first) return stops.first().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (t > stops[i].first) continue;
        const auto& [p0, c0] = stops[i - 1];
        const auto& [p1, c1] = stops[i];
        // Two stops at one position give f = 0, the earlier colour. Example: black at 0, white at
        // 1, t 0.25 → 25 % grey, alpha mixed too.
        const qreal f = p1 > p0 ? (t - p0) / (p1 - p0) : 0;
        auto mix = [f](qreal x, qreal y) { return float(x + (y - x) * f); };
        return QColor::fromRgbF(mix(c0.redF(), c1.redF()), mix(c0.greenF(), c1.greenF()), mix(c0.blueF(), c1.blueF()),
                                mix(c0.alphaF(), c1.alphaF()));
    }
    return stops.last().second;
}

QColor labelOn(const QList<QColor>& fills, const QColor& preferred, const QColor& other) {
    auto worst = [&fills](const QColor& label) {
        // Starts at the maximum ratio of 21, so an empty fill list always returns `preferred`.
        qreal w = 21;
        for (const QColor& f : fills) w = std::min(w, contrast(over(label, f), f));
        return w;
    };
    const qreal p = worst(preferred);
    if (p >= 4.5) return preferred;
    // `other` wins only when strictly better on its own worst fill; a tie keeps `preferred`.
    return worst(other) > p ? other : preferred;
}

// Alpha 209 of 255 is the 0.82 black.
QColor labelOn(const QList<QColor>& fills) { return labelOn(fills, Qt::white, QColor(0, 0, 0, 209)); }

}  // namespace TnPaint

void TnHalo::attach(QWidget* w) {
    // The watcher is parented to w, so it goes with the widget.
    w->installEventFilter(new HaloWatcher(w));
    HaloWatcher::hook(w);
}

void TnHalo::paintChildren(QWidget* parent, QPainter* p) {
    for (QObject* o : parent->children()) {
        if (!o->isWidgetType()) continue;
        auto* c = static_cast<QWidget*>(o);
        // Windows, hidden children and children that are not TnHalo are skipped. Halos are painted
        // in children() order, so a later sibling's halo lies over an earlier one's.
        if (c->isWindow() || !c->isVisible()) continue;
        auto* h = dynamic_cast<TnHalo*>(c);
        if (!h) continue;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the child's top-left, so each halo paints in its own widget's
        // coordinates.
        p->translate(c->pos());
        h->paintHalo(p);
        p->restore();
    }
}

void TnHalo::refresh(QWidget* w) {
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow()) return;
    auto* h = dynamic_cast<TnHalo*>(w);
    // One pixel is added for antialiasing; e.g. reach 6.2 → 8. A widget that is not a TnHalo
    // counts as 0.
    const int now = h ? int(std::ceil(h->haloReach())) + 1 : 0;
    // A halo that shrinks or goes out (a glow turned off) must clear what it painted before: the
    // repaint covers the larger of the reach painted last time and the reach now.
    const int before = w->property("tnHaloPainted").toInt();
    const int r = std::max(now, before);
    // Stored for the next refresh and for the Move handler's repaint of the old place.
    w->setProperty("tnHaloPainted", now);
    parent->update(w->geometry().adjusted(-r, -r, r, r));
}
