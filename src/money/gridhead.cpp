#include "gridhead.h"
#include "kit/tnui.h"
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

void GridHead::fit()
{
    fitSoon_.cancel();
    if (!figures_)
        return;
    const QList<QList<TnFitCell*>> rows = figures_();
    QList<int> px(cols_.size(), 0);
    for (qsizetype c = 0; c < cols_.size(); ++c) {
        if (!cols_[c].width)
            continue;
        QList<TnFitCell*> column;
        for (const QList<TnFitCell*>& row : rows)
            if (c < row.size() && row[c])
                column.append(row[c]);
        if (!column.isEmpty())
            px[c] = TnFitCell::alignColumn(column, tnPx(*cols_[c].width));
    }
    setWidths(px);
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

QList<QRectF> GridHead::frames(const QList<GridCol>& cols, qreal totalWidth, qreal height)
{
    const qreal pad = tnLen(padX), gap = tnLen(spacing);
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
    for (const GridCol& c : cols) {
        const qreal w = c.width ? tnLen(*c.width) : share;
        out.append(QRectF(x, 0, w, height));
        x += w + gap;
    }
    return out;
}

QFont GridHead::titleFont() const
{
    QFont f = tnFont(9, TnWeight::heavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}

QSize GridHead::sizeHint() const
{
    const QFontMetricsF fm(titleFont());
    qreal w = 2 * tnLen(padX);
    for (int i = 0; i < shown_.size(); ++i) {
        w += shown_[i].width ? tnLen(*shown_[i].width) : fm.horizontalAdvance(shown_[i].title.toUpper());
        if (i)
            w += tnLen(spacing);
    }
    return QSize(int(std::ceil(w)), int(std::ceil(fm.height() + 2 * tnLen(padY))));
}

QSize GridHead::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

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
