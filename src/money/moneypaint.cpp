/*
 * Shared painting helpers: faded scales a colour's own opacity, and ring builds the four-stop
 * vertical metal gradient between two y positions.
 */
#include "moneypaint.h"
#include "kit/tnui.h"

namespace MoneyPaint {

QColor faded(QColor c, qreal a)
{
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

QLinearGradient ring(const TnTheme& t, qreal top, qreal bottom)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, faded(t.metalHi, 0.95));
    g.setColorAt(1.0 / 3, faded(t.metalMid, 0.6));
    g.setColorAt(2.0 / 3, t.metalLo);
    g.setColorAt(1, faded(t.metalMid, 0.8));
    return g;
}

}  // namespace MoneyPaint
