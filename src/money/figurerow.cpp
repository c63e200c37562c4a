/*
 * Paints one figure-table row: the total look fills its whole rectangle with `raised` at 70 %, any
 * other look a rounded rectangle of the panel colour at 35 %. Cells sit in a horizontal layout
 * rescaled on every appearance change.
 */
#include "figurerow.h"
#include "money/moneypaint.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include <QPainter>

FigureRow::FigureRow(Look look, qreal padX, qreal padY, QWidget* parent)
    : QWidget(parent), look_(look), padX_(padX), padY_(padY), cells_(new QHBoxLayout(this))
{
    tnOnAppearance(this, [this] {
        cells_->setSpacing(tnPx(6));
        // Insets are kept in points at 100 % and converted here, so a zoom change rescales them.
        cells_->setContentsMargins(tnPx(padX_), tnPx(padY_), tnPx(padX_), tnPx(padY_));
        update();
    });
}

void FigureRow::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (look_ == Look::total)
        p.fillRect(rect(), MoneyPaint::faded(t.raised, 0.7));
    else
        p.fillPath(TnPaint::rounded(QRectF(rect()), tnLen(8)), MoneyPaint::faded(t.panel, 0.35));
}
