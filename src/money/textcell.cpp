#include "textcell.h"
#include "kit/tnui.h"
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
        setFixedWidth(tnPx(*width_));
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
    if (!width_)
        updateGeometry();
    update();
}

QSize TextCell::sizeHint() const
{
    const QFontMetricsF fm(font_());
    const int w = width_ ? tnPx(*width_) : int(std::ceil(std::min<qreal>(fm.horizontalAdvance(text_), tnLen(240))));
    return QSize(w, int(std::ceil(fm.height())));
}

QSize TextCell::minimumSizeHint() const
{
    return QSize(width_ ? tnPx(*width_) : tnPx(30), sizeHint().height());
}

void TextCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = font_();
    p.setFont(f);
    p.setPen(color_());
    p.drawText(QRectF(rect()), align_ | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(text_, Qt::ElideRight, width()));
}
