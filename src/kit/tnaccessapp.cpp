#include "tnaccessapp.h"
#include <QAccessibleObject>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace {
// Whether a menu bar or a menu holds the menu as one of its items, where a reader finds it as
// that item's child.
bool heldAsItem(const QMenu* m) {
    const QAction* a = m->menuAction();
    QObjectList holders = a->associatedObjects();
    holders.prepend(m->parentWidget());
    for (QObject* o : std::as_const(holders))
        if ((qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)) &&
            static_cast<QWidget*>(o)->actions().contains(const_cast<QAction*>(a)))
            return true;
    return false;
}

// A menu open on its own: popped up from a control (a header chip, a button, a list), not from
// the menu bar nor as a submenu. It is one of the application's windows while it is open.
bool opensAlone(const QMenu* m) { return m->isVisible() && !heldAsItem(m); }

// The menus open on their own, in the order of their windows.
QList<QMenu*> aloneMenus() {
    QList<QMenu*> out;
    QWindowList popups;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->type() == Qt::Popup && w->isVisible()) popups.append(w);
    if (popups.isEmpty()) return out;  // mostly: a reader asks often, and widgets are many
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWindow* w : std::as_const(popups))
        for (QWidget* top : tops)
            if (top->windowHandle() == w)
                if (auto* m = qobject_cast<QMenu*>(top); m && opensAlone(m)) out.append(m);
    return out;
}

// Qt lists the application's windows but no popup. A menu the menu bar opens is found through the
// bar; one opened from a control says, as every window does, that the application holds it, and
// would stand nowhere among the application's children: a reader takes an object without a place
// for one gone, and reads its items by name alone. Such a menu comes after the windows while it is
// open, as the window it is.
class Application : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(aloneMenus().size()); }
    QAccessibleInterface* child(int i) const override {
        const int windows = QAccessibleApplication::childCount();
        if (i < windows) return QAccessibleApplication::child(i);
        const QList<QMenu*> menus = aloneMenus();
        return i - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus[i - windows]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        const int i = QAccessibleApplication::indexOfChild(c);
        if (i >= 0 || !c) return i;
        const qsizetype k = aloneMenus().indexOf(qobject_cast<QMenu*>(c->object()));
        return k < 0 ? -1 : QAccessibleApplication::childCount() + int(k);
    }
};
}  // namespace

QAccessibleInterface* TnAccess::newApplication() { return new Application; }
