#include "kit/tnfocus.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>

void tnFocusRing(QPainter* p, const QPainterPath& shape, const TnTheme& t) {
    QColor dark = t.deep;
    dark.setAlphaF(0.9f);
    TnPaint::innerBorder(p, shape, 3.5, dark);
    TnPaint::innerBorder(p, shape, 2, t.accent);
}

TnStyle::TnStyle(QStyle* base) : QProxyStyle(base) {}

void TnStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
    if (pe != PE_FrameFocusRect || !opt || !p) {
        QProxyStyle::drawPrimitive(pe, opt, p, w);
        return;
    }
    // A tool button's ring hugs its edge; the style asks for a rectangle inside its symbol.
    const QRectF r = qobject_cast<const QToolButton*>(w) ? QRectF(w->rect()) : QRectF(opt->rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    tnFocusRing(p, TnPaint::rounded(r, 4), tnTheme());
    p->restore();
}
