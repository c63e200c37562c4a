/*
 * Paints the shell's shared pieces (metal disc, glowing symbol, well capsule, scroll bars) from
 * the current theme returned by tnTheme(). Each painter brackets its work with save() and
 * restore(), so the caller's pen, brush and render hints come back unchanged. Scroll bars are
 * styled through a lambda handed to tnOnAppearance, so their look is rebuilt whenever appearance
 * changes.
 */
#include "shell/look.h"
#include "kit/tnicon.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include <QAbstractScrollArea>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QPainterPath>
#include <QRadialGradient>

namespace Look {

// Multiplies rather than replaces the opacity, so a colour already at 0.8 with a = 0.5 ends at
// 0.4.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}

void paintMetalDisc(QPainter& p, const QRectF& disc, double inset, double endRadius, double glowRadius,
                    double glowOpacity)
{
    const TnTheme& t = tnTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(disc);
    // The glow is drawn before the disc so that the disc covers its inner part and only the halo
    // stays visible.
    if (glowOpacity > 0)
        TnPaint::shadow(&p, circle, alpha(t.accent, glowOpacity), glowRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(t.chrome(disc.top(), disc.bottom()));
    p.drawPath(circle);
    // The gradient's focal point sits on the top-left corner with focal radius 1; the end radius
    // is clamped to at least 1, so it never falls below the focal radius.
    QRadialGradient g(disc.topLeft(), std::max(1.0, endRadius), disc.topLeft(), 1.0);
    g.setColorAt(0, t.accent2);
    g.setColorAt(0.5, t.accent);
    g.setColorAt(1, t.deep);
    p.setBrush(g);
    p.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
    p.restore();
}

void paintGlowSymbol(QPainter& p, const QRectF& r, const QString& symbol, double pixelSize, const QColor& c,
                     const QColor& glow, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The glyph's own outline casts the glow.
    const QFont f = TnIcon::font(pixelSize);
    const QString g = TnIcon::glyph(symbol);
    const QFontMetricsF fm(f);
    // addText takes the baseline origin, so subtracting the tight box's centre from r's centre
    // puts the glyph's visible centre on r's centre, matching where the icon itself is painted.
    const QRectF br = fm.tightBoundingRect(g);
    QPainterPath path;
    path.addText(r.center() - br.center(), f, g);
    TnPaint::shadow(&p, path, glow, radius);
    // The state is restored before TnIcon::paint, so the icon is drawn with the caller's own
    // render hints.
    p.restore();
    TnIcon::paint(&p, r, symbol, pixelSize, c);
}

void paintWellCapsule(QPainter& p, const QRectF& r)
{
    const TnTheme& t = tnTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath cap = TnPaint::capsule(r);
    p.fillPath(cap, alpha(t.well, 0.85));
    TnPaint::rim(&p, cap, r, t, 1.0);
    p.restore();
}

void styleScrollBars(QAbstractScrollArea* area)
{
    auto apply = [area] {
        const TnTheme& t = tnTheme();
        // The width never drops below 6 px; at 8 px the handle radius w / 2 - 1 is 3, which keeps
        // the rounded ends inside the bar.
        const int w = std::max(6, tnPx(8));
        const QColor handle = alpha(t.metalMid, 0.55), hover = alpha(t.accent2, 0.75);
        const QString css =
            QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 2px 0 2px 0; }"
                           "QScrollBar:horizontal { background: transparent; height: %1px; margin: 0 2px 0 2px; }"
                           "QScrollBar::handle { background: %2; border-radius: %3px; min-height: 24px; min-width: 24px; }"
                           "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %4; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; background: none; border: none; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                .arg(w)
                .arg(handle.name(QColor::HexArgb))
                .arg(w / 2 - 1)
                .arg(hover.name(QColor::HexArgb));
        area->verticalScrollBar()->setStyleSheet(css);
        area->horizontalScrollBar()->setStyleSheet(css);
    };
    tnOnAppearance(area, apply);
}

}  // namespace Look
