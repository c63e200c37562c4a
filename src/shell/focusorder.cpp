#include "shell/focusorder.h"
#include <QPointer>
#include <QWidget>

namespace {
// The declared control, kept beside the screen (a child, so it goes with it).
class Declared : public QObject {
public:
    Declared(QWidget* screen, QWidget* control) : QObject(screen), control(control) {}
    QPointer<QWidget> control;
};

Declared* declaredOf(const QWidget* screen) {
    for (QObject* o : screen->children())
        if (auto* d = dynamic_cast<Declared*>(o)) return d;
    return nullptr;
}

bool tabStop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy(); }

bool takesTab(const QWidget* screen, const QWidget* w) {
    return w && tabStop(w) && w->isEnabled() && w->isVisibleTo(screen);
}
}  // namespace

namespace FocusOrder {

void declare(QWidget* screen, QWidget* control) {
    if (Declared* d = declaredOf(screen)) d->control = control;
    else new Declared(screen, control);
}

QWidget* first(QWidget* screen) {
    if (!screen) return nullptr;
    if (Declared* d = declaredOf(screen))
        if (takesTab(screen, d->control)) return d->control;
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
        if (screen->isAncestorOf(w) && takesTab(screen, w)) return w;
    return nullptr;
}

bool give(QWidget* screen) {
    QWidget* w = first(screen);
    if (!w) return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

void tabThrough(QWidget* holder, const QList<QWidget*>& rows) {
    if (!holder) return;
    // The last Tab stop before the holder, outside it.
    QWidget* prev = holder->previousInFocusChain();
    while (prev && prev != holder && (!tabStop(prev) || holder->isAncestorOf(prev))) prev = prev->previousInFocusChain();
    if (!prev || prev == holder) return;
    QList<QWidget*> stops;
    for (QWidget* row : rows) {
        if (tabStop(row)) stops.append(row);
        // A row's controls follow it in the chain (the walk ends where they end).
        bool inside = false;
        for (QWidget* w = row->nextInFocusChain(); w && w != row; w = w->nextInFocusChain()) {
            if (!row->isAncestorOf(w)) {
                if (inside) break;
                continue;
            }
            inside = true;
            if (tabStop(w)) stops.append(w);
        }
    }
    for (QWidget* w : std::as_const(stops)) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

}  // namespace FocusOrder
