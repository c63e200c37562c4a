/*
 * Draws a capsule progress bar: a dark well track, a gradient fill with a glow, and a label with a
 * blurred shadow. set() stores fraction and label and repaints only when either changes.
 * paintEvent applies the fill rules held in the static clamp, fillWidth and colors, so those rules
 * can be checked without painting.
 */
#include "glowbar.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "records/badges.h"
#include <QPainter>
#include <cmath>

GlowBar::GlowBar(double fraction, const QString& label, QWidget* parent)
    : QWidget(parent), fraction_(fraction), label_(label)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height hint depends on zoom, so geometry is refreshed as well as the paint.
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
}

void GlowBar::set(double fraction, const QString& label)
{
    // Compare bit-for-bit so that a NaN fraction does not repaint forever.
    if ((fraction == fraction_ || (std::isnan(fraction) && std::isnan(fraction_))) && label == label_)
        return;
    fraction_ = fraction;
    label_ = label;
    update();
}

double GlowBar::clamp(double f)
{
    if (std::isnan(f) || f < 0)
        return 0;
    return f >= 1 ? 1 : f;
}

qreal GlowBar::fillWidth(double fraction, qreal trackWidth, qreal zoom)
{
    // Example: fraction 0.5 on a 200 px track at zoom 1 gives 100; fraction 0.01 gives 2, raised
    // to the 6 px stub.
    return std::max(6 * zoom, clamp(fraction) * trackWidth);
}

GlowBar::Colors GlowBar::colors(const TnTheme& t, double fraction)
{
    // Exactly 1.0 still uses the accent colours; only a fraction above 1.0 turns the fill orange
    // to red.
    if (over(fraction))
        return {SysColor::orange(), SysColor::red(), SysColor::red()};
    return {t.accent, t.accent2, t.accent};
}

QRectF GlowBar::track() const
{
    const qreal m = tnLen(glowMargin);
    // A widget narrower than the two margins gives a zero-width track rather than a negative one.
    return QRectF(m, (height() - tnLen(barHeight)) / 2, std::max<qreal>(0, width() - 2 * m), tnLen(barHeight));
}

QSize GlowBar::sizeHint() const
{
    return QSize(tnPx(120), int(std::ceil(tnLen(barHeight + 2 * glowMargin))));
}

QSize GlowBar::minimumSizeHint() const { return QSize(tnPx(40), sizeHint().height()); }

void GlowBar::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tr = track();

    const QPainterPath trackShape = TnPaint::capsule(tr);
    p.fillPath(trackShape, t.well);
    TnPaint::innerBorder(&p, trackShape, 1.0, QColor(0, 0, 0, 153));

    const Colors c = colors(t, fraction_);
    // The stub can be wider than a very narrow track, so the fill is capped at the track width.
    const QRectF fill(tr.left(), tr.top(), std::min(tr.width(), fillWidth(fraction_, tr.width(), TnUI::shared().zoom())),
                      tr.height());
    const QPainterPath fillShape = TnPaint::capsule(fill);
    QColor glow = c.glow;
    glow.setAlphaF(0.8f);
    TnPaint::shadow(&p, fillShape, glow, tnLen(4));
    QLinearGradient g(fill.left(), 0, fill.right(), 0);
    g.setColorAt(0, c.from);
    g.setColorAt(1, c.to);
    p.fillPath(fillShape, g);

    // The label with a one-point black shadow, readable on the track and on the fill.
    const QFont f = tnMono(9.5, TnWeight::bold);
    const QRectF textRect = tr.adjusted(tnLen(8), 0, 0, 0);
    // The shadow text is drawn into a transparent image at device pixel size, blurred, then laid
    // under the white text.
    QImage shadowImg(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    shadowImg.setDevicePixelRatio(devicePixelRatioF());
    shadowImg.fill(Qt::transparent);
    {
        QPainter sp(&shadowImg);
        sp.setFont(f);
        sp.setPen(Qt::black);
        sp.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, label_);
    }
    TnPaint::blur(shadowImg, 1.0 * devicePixelRatioF());
    p.drawImage(QPointF(0, 0), shadowImg);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, label_);
}
