/*
 * Paints one line of table text in a widget sized either to a fixed point width or to its text. A
 * fixed cell is as wide as the largest of its scaled width, the column width a table sets through
 * setColumnWidth, and, after setFigure, the least width FitText needs at the minimum scale.
 * applyLook reapplies that width and a height from the font function whenever appearance, figure
 * or column change. Figures are drawn through FitText at the row scale; other text is elided on
 * the right.
 */
#include "textcell.h"
#include "kit/tnui.h"
#include "money/gridhead.h"
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

TextCell::TextCell(const QString& text, FontFn font, ColorFn color, std::optional<qreal> width, Qt::Alignment align,
                   QWidget* parent)
    : QWidget(parent), text_(text), font_(std::move(font)), color_(std::move(color)), width_(width), align_(align)
{
    tnOnAppearance(this, [this] { applyLook(); });
}

void TextCell::applyLook()
{
    if (width_) {
        setFixedWidth(std::max(neededWidth(), column_));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    setFixedHeight(int(std::ceil(QFontMetricsF(font_()).height())));
    updateGeometry();
    update();
}

void TextCell::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // A stretching cell only asks the layout again; a fixed plain cell keeps its width and elides,
    // while a fixed figure is resized only when its needed width differs from the current one.
    if (!width_)
        updateGeometry();
    else if (figure_ && std::max(neededWidth(), column_) != width())
        applyLook();
    update();
}

void TextCell::setFigure(qreal minScale)
{
    figure_ = minScale;
    applyLook();
}

int TextCell::neededWidth() const
{
    if (!width_)
        return sizeHint().width();
    // Example: if tnPx(60) is 90 and the figure needs 110 px at its minimum scale, the cell needs
    // 110.
    return std::max(tnPx(*width_), figure_ ? FitText::least(text_, font_(), *figure_) : 0);
}

int TextCell::fullWidth() const
{
    if (!width_ || !figure_)
        return neededWidth();
    // Least width at scale 1, the width at which the figure is drawn unshrunk.
    return FitText::least(text_, font_(), 1);
}

qreal TextCell::scaleIn(int px) const { return figure_ ? FitText::scale(text_, font_(), px, *figure_) : 1; }

void TextCell::setColumnWidth(int px)
{
    if (px == column_)
        return;
    column_ = px;
    applyLook();
}

QSize TextCell::sizeHint() const
{
    const QFontMetricsF fm(font_());
    const int w = width_ ? std::max(neededWidth(), column_)
                         : int(std::ceil(std::min<qreal>(fm.horizontalAdvance(text_), tnLen(240))));
    return QSize(w, int(std::ceil(fm.height())));
}

QSize TextCell::minimumSizeHint() const
{
    // A stretching text (a description) keeps the least width of a table's stretching column.
    return QSize(width_ ? std::max(neededWidth(), column_) : GridHead::stretchLeast({}), sizeHint().height());
}

void TextCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = font_();
    p.setPen(color_());
    if (figure_) {
        FitText::draw(p, QRectF(rect()), text_, f, *figure_, align_, rowScale());
        return;
    }
    p.setFont(f);
    p.drawText(QRectF(rect()), align_ | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(text_, Qt::ElideRight, width()));
}
