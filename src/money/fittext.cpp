#include "fittext.h"
#include <QFontMetricsF>
#include <algorithm>

namespace FitText {

Fit fit(const QString& text, const QFont& font, qreal width, qreal minScale)
{
    const qreal full = QFontMetricsF(font).horizontalAdvance(text);
    if (full <= width || full <= 0)
        return {font, text};
    const qreal scale = std::max(minScale, width / full);
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * scale);
    const QFontMetricsF fm(small);
    if (fm.horizontalAdvance(text) <= width)
        return {small, text};
    return {small, fm.elidedText(text, Qt::ElideRight, std::max<qreal>(0, width))};
}

}  // namespace FitText
