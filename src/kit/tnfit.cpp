/*
 * Fits one-line figures to the width they have by shrinking the font, never below a given share of
 * its size, and reports when even that share is too wide. The free functions measure (least, fit,
 * scale), split a width among figures side by side (share) and draw (draw). TnFitCell uses them to
 * give the cells of a table column one width and the figures of one row one shared scale.
 * TnFigureLabel is such a cell: its fixed width is the larger of its own need and the column width
 * the table gives it, and it paints its text itself, with the row's scale as a cap.
 */
#include "tnfit.h"
#include "tnui.h"
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace FitText {

namespace {
// A copy of font at pointSize points; the caller's font is left as it is.
QFont sized(const QFont& font, qreal pointSize)
{
    QFont f = font;
    f.setPointSizeF(pointSize);
    return f;
}
}  // namespace

Fit fit(const QString& text, const QFont& font, qreal width, qreal minScale)
{
    // Text that already fits, and empty text (advance 0), keep the given font and count as whole.
    const qreal full = QFontMetricsF(font).horizontalAdvance(text);
    if (full <= width || full <= 0)
        return {font, true};
    const qreal least = font.pointSizeF() * minScale;
    // The first guess scales the size by width over full width, but never under the least size.
    // Example: 12 pt, width 100, full 120, minScale 0.75: least 9, guess max(9, 10) = 10.
    qreal size = std::max(least, font.pointSizeF() * width / full);
    // Glyph advances are rounded per size, so text does not narrow exactly in proportion: step
    // down from the proportional size until the text fits or the least size is reached.
    for (int step = 0; step < 16 && size > least; ++step) {
        const qreal w = QFontMetricsF(sized(font, size)).horizontalAdvance(text);
        if (w <= width)
            return {sized(font, size), true};
        // Each step shrinks by the overshoot, and by at least 2 %: at 10 pt measuring 101 the next
        // try is 10 × min(0.98, 0.990) = 9.8, clamped to the least size; the loop ends after 16
        // tries or once the least size is reached.
        size = std::max(least, size * std::min(0.98, width / w));
    }
    // Reached only when no tried size fitted: the least size is used, and whole tells whether even
    // it fits.
    const QFont smallest = sized(font, least);
    return {smallest, QFontMetricsF(smallest).horizontalAdvance(text) <= width};
}

int least(const QString& text, const QFont& font, qreal minScale)
{
    // Rounded up so that the whole-pixel width never falls short of the measured advance.
    return int(std::ceil(QFontMetricsF(sized(font, font.pointSizeF() * minScale)).horizontalAdvance(text)));
}

int least(const QStringList& texts, const QFont& font, qreal minScale)
{
    const QFont smallest = sized(font, font.pointSizeF() * minScale);
    const QFontMetricsF fm(smallest);
    qreal widest = 0;
    // Fixed pitch is judged on the font at its least size; texts of equal length keep the first,
    // and an empty list leaves the width 0.
    if (QFontInfo(smallest).fixedPitch()) {
        // Every character as wide as the next: the longest text is the widest.
        const QString* longest = nullptr;
        for (const QString& t : texts)
            if (!longest || t.size() > longest->size())
                longest = &t;
        if (longest)
            widest = fm.horizontalAdvance(*longest);
    } else {
        for (const QString& t : texts)
            widest = std::max(widest, fm.horizontalAdvance(t));
    }
    return int(std::ceil(widest));
}

QFont fitGroup(const QList<QPair<QString, qreal>>& figures, const QFont& font, qreal minScale)
{
    QFont smallest = font;
    // Each figure is fitted on its own; the result starts at the given font, so it is never
    // larger, and an empty list returns it unchanged.
    for (const auto& [text, width] : figures) {
        const QFont f = fit(text, font, width, minScale).font;
        if (f.pointSizeF() < smallest.pointSizeF())
            smallest = f;
    }
    return smallest;
}

QList<qreal> share(const QList<qreal>& needs, qreal width)
{
    if (needs.isEmpty())
        return {};
    // Examples with width 120: needs {30, 50} each fit the equal 60 and get {60, 60}; needs {30,
    // 80} total 110, so each gets 5 more: {35, 85}; with width 100 the total is over and they get
    // about {27.3, 72.7}, each 100/110 of its need.
    const qreal equal = width / qreal(needs.size());
    qreal total = 0;
    bool fitEqually = true;
    for (qreal n : needs) {
        total += n;
        fitEqually = fitEqually && n <= equal;
    }
    QList<qreal> out;
    // The case is chosen once for all figures; the total > 0 test keeps a zero total from being
    // divided by.
    for (qreal n : needs) {
        if (fitEqually)
            out.append(equal);
        else if (total <= width)
            out.append(n + (width - total) / qreal(needs.size()));
        else
            out.append(total > 0 ? n * width / total : equal);
    }
    return out;
}

qreal scale(const QString& text, const QFont& font, qreal width, qreal minScale)
{
    // A font sized in pixels, or any with no positive point size, reports 1 rather than dividing
    // by its size.
    return font.pointSizeF() > 0 ? fit(text, font, width, minScale).font.pointSizeF() / font.pointSizeF() : 1;
}

void draw(QPainter& p, const QRectF& r, const QString& text, const QFont& font, qreal minScale, Qt::Alignment align,
          qreal cap)
{
    QFont f = fit(text, font, r.width(), minScale).font;
    // The cap applies only below 1 and only lowers the fitted size, so with a row's shared scale
    // no figure of the row is drawn larger than the smallest share any of them needs.
    if (cap < 1 && f.pointSizeF() > font.pointSizeF() * cap)
        f = sized(font, font.pointSizeF() * cap);
    p.setFont(f);
    // Vertical alignment is always centred whatever align asks; TextDontClip lets a figure wider
    // than r run past it instead of being cut.
    p.drawText(r, (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

}  // namespace FitText

int TnFitCell::alignColumn(const QList<TnFitCell*>& cells, int least)
{
    // Null cells are skipped both in measuring and in assigning; with no cells the result is
    // least.
    int w = least;
    for (const TnFitCell* c : cells)
        if (c)
            w = std::max(w, c->neededWidth());
    for (TnFitCell* c : cells)
        if (c)
            c->setColumnWidth(w);
    return w;
}

void TnFitCell::setColumnWidths(const QList<TnFitCell*>& cells, const QList<int>& px)
{
    // Cells and widths pair by index up to the shorter list.
    for (qsizetype i = 0; i < cells.size() && i < px.size(); ++i)
        if (cells[i])
            cells[i]->setColumnWidth(px[i]);
    shareRowScale(cells, px);
}

void TnFitCell::setRowScale(qreal s)
{
    // An unchanged scale returns early, so rowScaleChanged (a repaint in TnFigureLabel) runs only
    // on a real change.
    if (s == rowScale_)
        return;
    rowScale_ = s;
    rowScaleChanged();
}

void TnFitCell::shareRowScale(const QList<TnFitCell*>& cells, const QList<int>& px)
{
    // Starting at 1 keeps the row scale at most 1; null cells and widths of 0 or less are left out
    // of the minimum, and every non-null cell still receives the result.
    qreal s = 1;
    for (qsizetype i = 0; i < cells.size() && i < px.size(); ++i)
        if (cells[i] && px[i] > 0)
            s = std::min(s, cells[i]->scaleIn(px[i]));
    for (TnFitCell* c : cells)
        if (c)
            c->setRowScale(s);
}

// --- TnFigureLabel --------------------------------------------------------------------------------

TnFigureLabel::TnFigureLabel(qreal width, qreal minScale, QWidget* parent)
    : QLabel(parent), width_(width), minScale_(minScale)
{
    // Plain text so that a figure is never read as markup; a fixed horizontal policy because the
    // width is set by applyWidth alone.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The appearance callback recomputes the width, since tnPx(width_) and the font's measures
    // follow the zoom.
    tnOnAppearance(this, [this] { applyWidth(); });
}

void TnFigureLabel::setFigure(const QString& text)
{
    // The same text returns early, sparing a resize and repaint.
    if (text == this->text())
        return;
    setText(text);
    applyWidth();
}

int TnFigureLabel::neededWidth() const
{
    const QMargins m = contentsMargins();
    // The usual width at the current zoom, or the text's width at minScale plus the horizontal
    // margins, whichever is larger.
    return std::max(tnPx(width_), FitText::least(text(), font(), minScale_) + m.left() + m.right());
}

int TnFigureLabel::fullWidth() const
{
    const QMargins m = contentsMargins();
    // Scale 1: the text at its full size, plus margins.
    return FitText::least(text(), font(), 1) + m.left() + m.right();
}

qreal TnFigureLabel::scaleIn(int px) const
{
    const QMargins m = contentsMargins();
    // The margins come off px before fitting, as they do in the contentsRect that paintEvent draws
    // into.
    return FitText::scale(text(), font(), px - m.left() - m.right(), minScale_);
}

void TnFigureLabel::setColumnWidth(int px)
{
    if (px == column_)
        return;
    // 0 means no column width: applyWidth then uses the label's own need.
    column_ = px;
    applyWidth();
}

void TnFigureLabel::applyWidth()
{
    // The column may widen the label but never narrow it below its need.
    const int w = std::max(neededWidth(), column_);
    // The width is reset only when width, minimum or maximum differ, which avoids needless
    // relayouts; the repaint runs regardless, since the text may have changed at the same width.
    if (w != width() || minimumWidth() != w || maximumWidth() != w)
        setFixedWidth(w);
    update();
}

QSize TnFigureLabel::sizeHint() const
{
    // The same width applyWidth sets, so layouts ask for what the label will take.
    return {std::max(neededWidth(), column_), QLabel::sizeHint().height()};
}

void TnFigureLabel::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    // A new font changes every measurement, so the width is recomputed after QLabel has handled
    // the change.
    if (e->type() == QEvent::FontChange)
        applyWidth();
}

void TnFigureLabel::paintEvent(QPaintEvent*)
{
    // QLabel's own painting is replaced, not called: the text is drawn only through FitText::draw.
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The pen takes the foreground role from the Disabled group while the label is disabled.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    FitText::draw(p, QRectF(contentsRect()), text(), font(), minScale_, alignment(), rowScale());
}
