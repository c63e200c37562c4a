#include "fittext.h"
#include <QFontMetricsF>
#include <algorithm>

namespace FitText {

Fit fit(const QString& text, const QFont& font, qreal width, qreal minScale)
{
    const qreal full = QFontMetricsF(font).horizontalAdvance(text);
    if (full <= width || full <= 0)
        return {font, text};
    const qreal least = font.pointSizeF() * minScale;
    qreal size = std::max(least, font.pointSizeF() * width / full);
    QFont small = font;
    // Glyph advances are rounded per size, so text does not narrow exactly in proportion: step
    // down from the proportional size until the text fits or the least size is reached.
    for (int step = 0; step < 16; ++step) {
        small.setPointSizeF(size);
        const qreal w = QFontMetricsF(small).horizontalAdvance(text);
        if (w <= width)
            return {small, text};
        if (size <= least)
            break;
        size = std::max(least, size * std::min(0.98, width / w));
    }
    return {small, QFontMetricsF(small).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width))};
}

}  // namespace FitText
