#include "gridhead.h"
#include "kit/tnui.h"
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

GridHead::GridHead(QList<GridCol> cols, QWidget* parent) : QWidget(parent), cols_(std::move(cols)), shown_(cols_)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
        // Once every cell has taken the new zoom.
        fitSoon();
    });
}

void GridHead::setColumns(QList<GridCol> cols)
{
    if (cols == cols_)
        return;
    cols_ = std::move(cols);
    shown_ = cols_;
    updateGeometry();
    update();
}

void GridHead::setFigures(Figures figures)
{
    figures_ = std::move(figures);
    fit();
}

void GridHead::setRoom(QWidget* room)
{
    room_ = room;
    room->installEventFilter(this);
    fitSoon();
}

bool GridHead::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == room_ && e->type() == QEvent::Resize)
        fitSoon();
    return QWidget::eventFilter(watched, e);
}

void GridHead::fit()
{
    fitSoon_.cancel();
    if (!figures_)
        return;
    const QList<QList<TnFitCell*>> rows = figures_();
    QList<QList<TnFitCell*>> columns(cols_.size());
    for (const QList<TnFitCell*>& row : rows)
        for (qsizetype c = 0; c < cols_.size() && c < row.size(); ++c)
            if (row[c])
                columns[c].append(row[c]);
    QList<int> px(cols_.size(), 0), full(cols_.size(), 0);
    QList<int> least(cols_.size(), 0);
    for (qsizetype c = 0; c < cols_.size(); ++c) {
        for (const TnFitCell* cell : std::as_const(columns[c])) {
            least[c] = std::max(least[c], cell->neededWidth());
            full[c] = std::max(full[c], cell->fullWidth());
        }
        // A column its figures would fill keeps a gap beside them, as its usual width does.
        if (cols_[c].width)
            full[c] = std::max(tnPx(*cols_[c].width), full[c] + (full[c] > 0 ? tnPx(2 * spacing) : 0));
        if (cols_[c].width)
            px[c] = std::max(least[c], tnPx(*cols_[c].width));
        // A stretching column keeps its cells whole: the table scrolls before it squeezes them.
        least[c] = cols_[c].width ? 0 : least[c];
    }
    if (least != least_) {
        least_ = least;
        updateGeometry();
        update();
    }
    // What the least widths leave of the room goes to the figures, up to their full type.
    const int room = room_ && room_->width() > 0 && parentWidget() ? room_->width() - (parentWidget()->width() - width())
                                                                    : width();
    const auto withWidths = [this](const QList<int>& w) {
        QList<GridCol> out = cols_;
        for (qsizetype c = 0; c < out.size(); ++c)
            if (out[c].width)
                out[c].width = std::max(w[c], tnPx(*out[c].width)) / TnUI::shared().zoom();
        return out;
    };
    const QList<QRectF> atLeast = frames(withWidths(px), 0, 0, least_);
    const qreal spare = room - (atLeast.isEmpty() ? 0 : atLeast.last().right() + tnLen(padX));
    qreal wanted = 0;
    for (qsizetype c = 0; c < cols_.size(); ++c)
        if (cols_[c].width)
            wanted += std::max(0, full[c] - px[c]);
    if (spare > 0 && wanted > 0)
        for (qsizetype c = 0; c < cols_.size(); ++c)
            if (cols_[c].width && full[c] > px[c])
                px[c] += int(std::floor((full[c] - px[c]) * std::min<qreal>(1, spare / wanted)));
    // A stretching column's figures take their full type, all alike, where it has room for that
    // beside what else its rows hold there (a button); else what they need.
    const QList<QRectF> shown = frames(withWidths(px), room, 0, least_);
    for (qsizetype c = 0; c < cols_.size(); ++c) {
        if (columns[c].isEmpty())
            px[c] = 0;
        else if (cols_[c].width)
            px[c] = TnFitCell::alignColumn(columns[c], px[c]);
        else
            TnFitCell::alignColumn(columns[c], full[c] + tnPx(2 * padX) <= shown[c].width() ? full[c] : 0);
    }
    setWidths(px);
    // The figures of a row shrink alike, to the size the one needing most room is drawn at.
    for (const QList<TnFitCell*>& row : rows)
        TnFitCell::shareRowScale(row, px);
}

void GridHead::setWidths(const QList<int>& px)
{
    QList<GridCol> shown = cols_;
    for (qsizetype c = 0; c < shown.size() && c < px.size(); ++c)
        // Kept in points at 100 %, as the head draws every width x zoom.
        if (shown[c].width && px[c] > tnPx(*shown[c].width))
            shown[c].width = px[c] / TnUI::shared().zoom();
    if (shown != shown_) {
        shown_ = shown;
        updateGeometry();
        update();
    }
}

void GridHead::fitSoon() { fitSoon_.schedule(); }

Qt::Alignment GridHead::alignment(int index, const GridCol& col)
{
    if (!col.width || index < 2)
        return Qt::AlignLeft | Qt::AlignVCenter;
    return Qt::AlignRight | Qt::AlignVCenter;
}

namespace {
QFont titleFont()
{
    QFont f = tnFont(9, TnWeight::heavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}

// The least width of each stretching column (0 for the others).
QList<qreal> stretchLeasts(const QList<GridCol>& cols, const QList<int>& least)
{
    QList<qreal> out;
    for (qsizetype i = 0; i < cols.size(); ++i)
        out.append(cols[i].width ? 0 : std::max(GridHead::stretchLeast(cols[i]), i < least.size() ? least[i] : 0));
    return out;
}
}  // namespace

int GridHead::stretchLeast(const GridCol& col)
{
    const qreal text = 20 * QFontMetricsF(tnFont(11.5, TnWeight::regular)).averageCharWidth();
    return int(std::ceil(std::max(text, QFontMetricsF(titleFont()).horizontalAdvance(col.title.toUpper()))));
}

QList<QRectF> GridHead::frames(const QList<GridCol>& cols, qreal totalWidth, qreal height, const QList<int>& least)
{
    const qreal pad = tnLen(padX), gap = tnLen(spacing);
    const QList<qreal> leasts = stretchLeasts(cols, least);
    qreal fixed = 0;
    int stretching = 0;
    for (const GridCol& c : cols) {
        if (c.width)
            fixed += tnLen(*c.width);
        else
            ++stretching;
    }
    const qreal gaps = cols.isEmpty() ? 0 : gap * (cols.size() - 1);
    const qreal left = std::max<qreal>(0, totalWidth - 2 * pad - fixed - gaps);
    const qreal share = stretching ? left / stretching : 0;
    QList<QRectF> out;
    qreal x = pad;
    for (qsizetype i = 0; i < cols.size(); ++i) {
        const qreal w = cols[i].width ? tnLen(*cols[i].width) : std::max(share, leasts[i]);
        out.append(QRectF(x, 0, w, height));
        x += w + gap;
    }
    return out;
}

QSize GridHead::sizeHint() const { return minimumSizeHint(); }

QSize GridHead::minimumSizeHint() const
{
    // Every column at its width and every stretching one at its least: a narrower table scrolls.
    const QList<QRectF> fr = frames(shown_, 0, 0, least_);
    const qreal w = fr.isEmpty() ? 2 * tnLen(padX) : fr.last().right() + tnLen(padX);
    return QSize(int(std::ceil(w)), int(std::ceil(QFontMetricsF(titleFont()).height() + 2 * tnLen(padY))));
}

void GridHead::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    QColor back = t.raised;
    back.setAlphaF(back.alphaF() * 0.55f);
    p.fillRect(rect(), back);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(titleFont());
    p.setPen(t.dim);
    const QList<QRectF> fr = frames();
    const QFontMetricsF fm(p.font());
    for (int i = 0; i < shown_.size(); ++i) {
        const QString title = shown_[i].title.toUpper();
        p.drawText(fr[i], alignment(i, shown_[i]), fm.elidedText(title, Qt::ElideRight, fr[i].width()));
    }
}
