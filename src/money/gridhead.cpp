#include "gridhead.h"
#include "kit/tnui.h"
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

GridHead::GridHead(QList<GridCol> cols, QWidget* parent) : QWidget(parent), cols_(std::move(cols))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
}

void GridHead::setColumns(QList<GridCol> cols)
{
    if (cols == cols_)
        return;
    cols_ = std::move(cols);
    updateGeometry();
    update();
}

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
    for (int i = 0; i < cols_.size(); ++i) {
        w += cols_[i].width ? tnLen(*cols_[i].width) : fm.horizontalAdvance(cols_[i].title.toUpper());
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
    for (int i = 0; i < cols_.size(); ++i) {
        const QString title = cols_[i].title.toUpper();
        p.drawText(fr[i], alignment(i, cols_[i]), fm.elidedText(title, Qt::ElideRight, fr[i].width()));
    }
}
