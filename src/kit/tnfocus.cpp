#include "kit/tnfocus.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>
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

bool TnTextTabOut::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    if (!qobject_cast<QTextEdit*>(o) && !qobject_cast<QPlainTextEdit*>(o)) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) || (mods & ~Qt::ShiftModifier) != Qt::ControlModifier)
        return false;
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    // The box's parent moves the keyboard on as it does for the Tab a box declines; the box itself
    // would keep a Tab it types.
    auto* box = static_cast<QWidget*>(o);
    if (QWidget* parent = box->isWindow() ? nullptr : box->parentWidget()) {
        const bool back = k->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(parent, &tab);
    }
    return true;
}
