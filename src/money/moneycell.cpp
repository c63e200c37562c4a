#include "moneycell.h"
#include "fittext.h"
#include "kit/tnui.h"
#include "records/badges.h"
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

MoneyCell::MoneyCell(qint64 v, qreal w, bool bold, std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent), v_(v), w_(w), bold_(bold), tint_(std::move(tint))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tnOnAppearance(this, [this] { applyLook(); });
}

QString MoneyCell::text(qint64 v) { return Money::fmt(v, true); }

QColor MoneyCell::color(const TnTheme& t, qint64 v, const std::optional<QColor>& tint)
{
    if (tint)
        return *tint;
    return v < 0 ? SysColor::red() : t.text;
}

QColor MoneyCell::color() const { return color(tnTheme(), v_, tint_); }

void MoneyCell::setValue(qint64 v) { set(v, tint_); }

void MoneyCell::setTint(std::optional<QColor> tint) { set(v_, std::move(tint)); }

void MoneyCell::set(qint64 v, std::optional<QColor> tint)
{
    if (v == v_ && tint == tint_)
        return;
    v_ = v;
    tint_ = std::move(tint);
    update();
}

void MoneyCell::setBold(bool bold)
{
    if (bold == bold_)
        return;
    bold_ = bold;
    applyLook();
}

QFont MoneyCell::font() const { return tnMono(11.5, bold_ ? TnWeight::heavy : TnWeight::medium); }

void MoneyCell::applyLook()
{
    setFixedSize(sizeHint());
    update();
}

QSize MoneyCell::sizeHint() const
{
    return QSize(tnPx(w_), int(std::ceil(QFontMetricsF(font()).height())));
}

void MoneyCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const FitText::Fit f = FitText::fit(text(), font(), width(), minScale);
    p.setFont(f.font);
    p.setPen(color());
    p.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, f.text);
}
