/*
 * Draws one money amount right-aligned in a cell of fixed size, shrinking the text through FitText
 * before the cell is made any wider. applyLook measures the least width at the current zoom, keeps
 * it in needed_ with neededZoom_, and fixes the widget to the larger of that and the column width.
 * Changes of amount, weight, column and appearance all go through applyLook; a change of tint
 * alone only repaints.
 */
#include "moneycell.h"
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
    // Only a new amount changes the text and so the width; a tint alone keeps the size and just
    // repaints.
    const bool grow = v != v_;
    v_ = v;
    tint_ = std::move(tint);
    if (grow)
        applyLook();
    else
        update();
}

void MoneyCell::setBold(bool bold)
{
    if (bold == bold_)
        return;
    bold_ = bold;
    applyLook();
}

QFont MoneyCell::font(bool bold) { return tnMono(11.5, bold ? TnWeight::heavy : TnWeight::medium); }

void MoneyCell::applyLook()
{
    // Zeroing neededZoom_ first makes neededWidth() skip its cache and measure afresh; the zoom is
    // stored only once needed_ holds the new measure.
    neededZoom_ = 0;
    needed_ = neededWidth();
    neededZoom_ = TnUI::shared().zoom();
    const QSize s = sizeHint();
    // setFixedSize is called only when the size or either limit differs, so a repeated applyLook
    // leaves the geometry alone.
    if (s != size() || minimumSize() != s || maximumSize() != s)
        setFixedSize(s);
    update();
}

int MoneyCell::neededWidth() const
{
    // Measured once per amount and zoom: a table asks every cell after each change. A table that
    // asks after a change of zoom before the cell has taken it gets the width at the new zoom.
    if (neededZoom_ == TnUI::shared().zoom())
        return needed_;
    // Example: w 96 gives tnPx(96); an amount whose text still needs more than that at 70 % widens
    // the cell to that least width instead.
    return std::max(tnPx(w_), FitText::least(text(), font(), minScale));
}

int MoneyCell::fullWidth() const { return FitText::least(text(), font(), 1); }

qreal MoneyCell::scaleIn(int px) const { return FitText::scale(text(), font(), px, minScale); }

int MoneyCell::neededWidth(const QStringList& texts, qreal w, bool bold)
{
    return std::max(tnPx(w), FitText::least(texts, font(bold), minScale));
}

void MoneyCell::setColumnWidth(int px)
{
    if (px == column_)
        return;
    column_ = px;
    applyLook();
}

QSize MoneyCell::sizeHint() const
{
    // Width is the larger of the measured need and the width the column gave; height is one line
    // of the font, rounded up to whole pixels.
    return QSize(std::max(needed_, column_), int(std::ceil(QFontMetricsF(font()).height())));
}

void MoneyCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color());
    FitText::draw(p, QRectF(rect()), text(), font(), minScale, Qt::AlignRight, rowScale());
}
