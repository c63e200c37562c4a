#pragma once
// One line of figure text in a fixed width: the font shrinks down to a least share of its size
// before the text is cut with an ellipsis (key figures and money cells).
#include <QFont>
#include <QString>

namespace FitText {
struct Fit {
    QFont font;    // the font to draw with (the given one, or a smaller copy)
    QString text;  // the text, elided at the right when even the smallest font is too wide
};
// Fits `text` into `width` logical pixels: the given font when it fits, else the font scaled by
// width / text width but never below `minScale` of its size, else that smallest font and the text
// elided.
Fit fit(const QString& text, const QFont& font, qreal width, qreal minScale);
}  // namespace FitText
