// The sample floor plan: a one-page 24 x 18 inch PDF drawn in PDF points with the origin at the
// lower-left corner of the page (the painter's y axis is flipped to match).
#include "sample.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPen>

namespace {

constexpr qreal pageW = 1728;
constexpr qreal pageH = 1296;

// A rectangle given by its lower-left corner in page coordinates.
QRectF pageRect(qreal x, qreal y, qreal w, qreal h) {
    return QRectF(x, pageH - y - h, w, h);
}

QPointF pagePoint(qreal x, qreal y) {
    return QPointF(x, pageH - y);
}

QPen strokePen(qreal width) {
    QPen pen(Qt::black);
    pen.setWidthF(width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void strokeLines(QPainter& p, qreal width, const QList<QPair<QPointF, QPointF>>& lines) {
    QPainterPath path;
    for (const auto& [a, b] : lines) {
        path.moveTo(pagePoint(a.x(), a.y()));
        path.lineTo(pagePoint(b.x(), b.y()));
    }
    p.strokePath(path, strokePen(width));
}

void strokeRect(QPainter& p, qreal width, const QRectF& r) {
    p.setPen(strokePen(width));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// Draws a text whose box has its lower-left corner at (x, y) in page coordinates.
void drawText(QPainter& p, const QString& text, const QFont& font, qreal x, qreal y) {
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetricsF fm(font, p.device());
    const QRectF box = fm.boundingRect(QRectF(0, 0, pageW, pageH), Qt::AlignLeft | Qt::AlignTop, text);
    const qreal bottom = pageH - y;
    p.drawText(QRectF(x, bottom - box.height(), box.width() + 1, box.height()),
               Qt::AlignLeft | Qt::AlignBottom, text);
}

QFont planFont(bool bold, qreal size) {
    QFont f(QStringLiteral("Inter"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    // No contextual alternates: their glyphs carry no character code, so hyphens and equal signs
    // would drop out of the PDF's text (search, copy, text extraction).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

}  // namespace

namespace Sample {

QByteArray samplePlan() {
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly)) return QByteArray();
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);  // one device unit is one PDF point
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(pageW, pageH), QPageSize::Point,
                                                   QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p;
        if (!p.begin(&writer)) return QByteArray();

        p.fillRect(pageRect(0, 0, pageW, pageH), Qt::white);

        strokeRect(p, 3, pageRect(36, 36, 1656, 1224));     // drawing border
        strokeRect(p, 14, pageRect(200, 260, 1100, 760));   // outer walls
        strokeLines(p, 6, {{{560, 260}, {560, 1020}},       // interior walls
                           {{900, 260}, {900, 1020}},
                           {{900, 640}, {1300, 640}}});
        QList<QPair<QPointF, QPointF>> ticks;                // grid ticks above the walls
        for (int x = 200; x <= 1300; x += 100) ticks.append({QPointF(x, 1060), QPointF(x, 1110)});
        strokeLines(p, 1.5, ticks);
        strokeRect(p, 2, pageRect(1360, 60, 330, 200));     // title block

        const QFont title = planFont(true, 30);
        const QFont note = planFont(false, 18);
        drawText(p, QStringLiteral("GREAT ROOM"), title, 300, 620);
        drawText(p, QStringLiteral("KITCHEN"), title, 660, 620);
        drawText(p, QStringLiteral("LOBBY"), title, 1040, 820);
        drawText(p, QStringLiteral("MECH."), title, 1050, 430);
        drawText(p, QStringLiteral("A-101  FLOOR PLAN"), title, 1380, 200);
        drawText(p,
                 QStringLiteral("Monument Ridge Clubhouse\nScale 1/8\" = 1'-0\"\nStudio 81 Architects (sample)"),
                 note, 1380, 90);

        if (!p.end()) return QByteArray();
    }
    buffer.close();
    return data;
}

}  // namespace Sample
