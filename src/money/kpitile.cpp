/*
 * A painted panel showing one key figure: an icon disc, an upper-cased title, a value shrunk to
 * fit, and an optional wrapped note. The tile's height follows its width because the note wraps;
 * TileMeasure passes the tile's own measures to the body layout, less the body margins. Tiles
 * joined by group() all draw their value in the smallest font any visible member needs, so a row
 * of figures shares one size, and set() or a resize repaints the whole group. A warn flag paints
 * all three accent colours orange.
 */
#include "kpitile.h"
#include "kit/tnfit.h"
#include "kit/tnicon.h"
#include "kit/tnpaint.h"
#include "records/badges.h"
#include <QFontMetricsF>
#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Scaled through tnLen: the disc diameter, the gap between disc and text, and the gap between text
// lines.
constexpr qreal kDisc = 34, kGap = 10, kLineGap = 1;

// Multiplies the colour's existing alpha, e.g. alpha 0.5 faded by 0.6 gives 0.3.
QColor faded(QColor c, qreal a)
{
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

// The tile's text column inside the panel's body layout. A row layout asks a widget that has a
// layout for its height through that layout, not through the widget: with the body left empty
// the tile came out 0 px high. This item gives the layout the tile's own measure.
class TileMeasure : public QLayoutItem {
public:
    explicit TileMeasure(const KPITile* tile) : tile_(tile) {}
    QSize sizeHint() const override { return inner(tile_->sizeHint()); }
    QSize minimumSize() const override { return inner(tile_->minimumSizeHint()); }
    QSize maximumSize() const override { return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& r) override { geometry_ = r; }
    QRect geometry() const override { return geometry_; }
    // Never empty, so the layout does not skip it even though it holds no widget.
    bool isEmpty() const override { return false; }
    bool hasHeightForWidth() const override { return true; }
    // Converts the body width to a tile width and back: with side margins of 16, a body width of
    // 200 asks the tile about 232, and the tile's answer loses the top and bottom margins.
    int heightForWidth(int w) const override
    {
        const QMargins m = tile_->body()->contentsMargins();
        return std::max(0, tile_->heightForWidth(w + m.left() + m.right()) - m.top() - m.bottom());
    }

private:
    QSize inner(QSize s) const
    {
        const QMargins m = tile_->body()->contentsMargins();
        // Clamped at zero, so margins wider than the hint give an empty size instead of a negative
        // one.
        return QSize(std::max(0, s.width() - m.left() - m.right()), std::max(0, s.height() - m.top() - m.bottom()));
    }
    const KPITile* tile_;
    QRect geometry_;
};
}  // namespace

KPITile::KPITile(const QString& title, const QString& value, const QString& symbol, std::optional<QString> note,
                 bool warn, QWidget* parent)
    : TnPanel(16, 10, parent), title_(title), value_(value), symbol_(symbol), note_(std::move(note)), warn_(warn)
{
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width makes layouts ask heightForWidth, which the wrapping note needs.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    body()->addItem(new TileMeasure(this));
    name();
    // Fonts are scaled through tnLen, so an appearance change re-measures and repaints the tile.
    tnOnAppearance(this, [this] {
        body()->invalidate();
        updateGeometry();
        update();
    });
}

void KPITile::set(const QString& title, const QString& value, const QString& symbol, std::optional<QString> note,
                  bool warn)
{
    // Screens set their tiles on every refresh, so an unchanged tile returns here without a
    // repaint or relayout.
    if (title == title_ && value == value_ && symbol == symbol_ && note == note_ && warn == warn_)
        return;
    // A figure that needs another least width changes the tile's.
    const bool remeasure = note != note_ || (value != value_ && FitText::least(value, valueFont(), minScale) !=
                                                                     FitText::least(value_, valueFont(), minScale));
    title_ = title;
    value_ = value;
    symbol_ = symbol;
    note_ = std::move(note);
    warn_ = warn;
    name();
    if (remeasure) {
        body()->invalidate();
        updateGeometry();
    }
    // A new value can change the group's shared figure font, so every member repaints.
    updateGroup();
}

void KPITile::group(const QList<KPITile*>& tiles)
{
    // Each tile gets the whole list, itself included; a later call replaces the earlier group.
    for (KPITile* t : tiles) {
        t->group_.clear();
        for (KPITile* other : tiles)
            t->group_.append(other);
    }
}

void KPITile::updateGroup()
{
    update();
    // QPointer entries become null when their tile is deleted, so such entries are skipped.
    for (const QPointer<KPITile>& t : std::as_const(group_))
        if (t && t != this)
            t->update();
}

void KPITile::resizeEvent(QResizeEvent* e)
{
    TnPanel::resizeEvent(e);
    // A new width changes this tile's own fit and so possibly the group's shared font.
    updateGroup();
}

QFont KPITile::ownFit() const
{
    // Fits the value into the text column: the width minus the disc side and the right padding, no
    // smaller than minScale.
    return FitText::fit(value_, valueFont(), width() - textLeft() - tnLen(padding()), minScale).font;
}

QFont KPITile::figureFont() const
{
    QFont f = ownFit();
    // Hidden tiles are left out, so a hidden member cannot shrink the visible figures.
    for (const QPointer<KPITile>& t : group_)
        if (t && t != this && t->isVisible()) {
            const QFont other = t->ownFit();
            if (other.pointSizeF() < f.pointSizeF())
                f = other;
        }
    return f;
}

void KPITile::setValue(const QString& value) { set(title_, value, symbol_, note_, warn_); }

void KPITile::name()
{
    // The tile is painted: a screen reader hears what a sighted user reads on it.
    setAccessibleName(title_ + QStringLiteral(": ") + value_);
    setAccessibleDescription(note_.value_or(QString()));
}

KPITile::Colors KPITile::colors(const TnTheme& t, bool warn)
{
    if (warn)
        return {SysColor::orange(), SysColor::orange(), SysColor::orange()};
    return {t.accent2, t.text, t.accent};
}

QFont KPITile::titleFont() const
{
    QFont f = tnFont(9, TnWeight::heavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}

QFont KPITile::valueFont() const { return tnMono(15, TnWeight::heavy); }

QFont KPITile::noteFont() const { return tnFont(10, TnWeight::bold); }

// Padding, then the disc, then the gap.
qreal KPITile::textLeft() const { return tnLen(padding()) + tnLen(kDisc) + tnLen(kGap); }

qreal KPITile::noteHeight(qreal columnWidth) const
{
    if (!note_)
        return 0;
    // A width of at least 1 and a 1e6-tall box let the note wrap with no height limit.
    const QRectF r = QFontMetricsF(noteFont()).boundingRect(QRectF(0, 0, std::max<qreal>(1, columnWidth), 1e6),
                                                            Qt::TextWordWrap, *note_);
    return tnLen(kLineGap) + r.height();
}

int KPITile::heightForWidth(int w) const
{
    const qreal column = w - textLeft() - tnLen(padding());
    const qreal text = QFontMetricsF(titleFont()).height() + tnLen(kLineGap) + QFontMetricsF(valueFont()).height() +
                       noteHeight(column);
    // The taller of the disc and the text stack, plus padding above and below, rounded up.
    return int(std::ceil(std::max(tnLen(kDisc), text) + 2 * tnLen(padding())));
}

QSize KPITile::sizeHint() const
{
    // The preferred width holds the value on one line at full type size.
    const int w = int(std::ceil(textLeft() + tnLen(padding()) +
                                QFontMetricsF(valueFont()).horizontalAdvance(value_)));
    return QSize(w, heightForWidth(w));
}

QSize KPITile::minimumSizeHint() const
{
    // The figure is never cut: the tile is at least as wide as its figure in the least type.
    const qreal figure = std::max<qreal>(tnLen(40), FitText::least(value_, valueFont(), minScale));
    const int w = int(std::ceil(textLeft() + tnLen(padding()) + figure));
    return QSize(w, heightForWidth(w));
}

void KPITile::paintEvent(QPaintEvent* e)
{
    TnPanel::paintEvent(e);
    const TnTheme& t = tnTheme();
    const Colors c = colors(t, warn_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const qreal pad = tnLen(padding());
    const qreal column = width() - textLeft() - pad;
    const QFontMetricsF tm(titleFont()), vm(valueFont());
    const qreal textH = tm.height() + tnLen(kLineGap) + vm.height() + noteHeight(column);
    const qreal inner = height() - 2 * pad;

    // The disc, its glow and its metal ring.
    const qreal d = tnLen(kDisc);
    // The disc is centred vertically in the padded inner height.
    const QRectF disc(pad, pad + (inner - d) / 2, d, d);
    QPainterPath circle;
    circle.addEllipse(disc);
    TnPaint::shadow(&p, circle, faded(c.glow, 0.6), tnLen(5));
    p.fillPath(circle, t.well);
    QLinearGradient ring(0, disc.top(), 0, disc.bottom());
    ring.setColorAt(0, faded(t.metalHi, 0.95));
    ring.setColorAt(1.0 / 3, faded(t.metalMid, 0.6));
    ring.setColorAt(2.0 / 3, t.metalLo);
    ring.setColorAt(1, faded(t.metalMid, 0.8));
    TnPaint::innerBorder(&p, circle, 1.0, ring);
    TnIcon::paint(&p, disc, symbol_, tnLen(14), c.symbol);

    // The text column, centred against the disc.
    qreal y = pad + std::max<qreal>(0, (inner - textH) / 2);
    const qreal x = textLeft();
    p.setFont(titleFont());
    p.setPen(t.dim);
    p.drawText(QRectF(x, y, column, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title_.toUpper(), Qt::ElideRight, column));
    y += tm.height() + tnLen(kLineGap);

    p.setPen(c.value);
    // Drawn in the group's shared font, not this tile's own fit.
    FitText::draw(p, QRectF(x, y, column, vm.height()), value_, figureFont(), 1, Qt::AlignLeft);
    y += vm.height();

    if (note_) {
        y += tnLen(kLineGap);
        p.setFont(noteFont());
        p.setPen(t.accent2);
        // The note takes all the height left below the value and wraps within the column.
        p.drawText(QRectF(x, y, column, height() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *note_);
    }
}
