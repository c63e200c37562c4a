#pragma once
// Painting pieces shared by the money widgets.
#include <QColor>
#include <QLinearGradient>

struct TnTheme;

namespace MoneyPaint {
// The colour at `a` times its own opacity.
QColor faded(QColor c, qreal a);
// The metal ring of icon discs and summary panels: top to bottom metalHi at 0.95, metalMid at
// 0.6, metalLo, metalMid at 0.8.
QLinearGradient ring(const TnTheme& t, qreal top, qreal bottom);
}  // namespace MoneyPaint
