/*
 * Installs an accessibility factory, once per process and when the first TnWindow is built, so
 * that screen readers meet TnWindow objects as windows.
 */
#include "tnwindow.h"
#include <QAccessible>
#include <QAccessibleWidget>

namespace {
QAccessibleInterface* windowFace(const QString& className, QObject* object) {
    // Matches only the exact class name TnWindow, and only for a widget.
    if (className == QLatin1String("TnWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}
}  // namespace

TnWindow::TnWindow(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    static const bool installed = [] {
        QAccessible::installFactory(windowFace);
        return true;
    }();
    Q_UNUSED(installed);
}
