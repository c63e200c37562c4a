// What a screen reader on the accessibility bus is answered when it changes a text or a value.
// Qt's bridge to the bus answers every change of a text ("set text contents", an insert, a delete,
// a cut or a paste) as made and every value set as taken, whatever became of it: Qt's interfaces
// for them return nothing. One the kit refuses (refusesEdits()) is answered here as not made,
// before Qt's bridge sees it; all else goes on to Qt's bridge as it came.
#include "tnaccess.h"
#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Where Qt's bridge answers for every object a screen reader reaches:
// "/org/a11y/atspi/accessible/<the object's QAccessible::Id>".
const QString kObjects = QStringLiteral("/org/a11y/atspi/accessible");

QAccessibleInterface* addressed(const QString& path) {
    if (path.count(QLatin1Char('/')) != 5 || !path.startsWith(kObjects + QLatin1Char('/'))) return nullptr;
    bool ok = false;
    const QAccessible::Id id = path.section(QLatin1Char('/'), 5).toUInt(&ok);
    QAccessibleInterface* i = ok ? QAccessible::accessibleInterface(id) : nullptr;
    return i && i->isValid() ? i : nullptr;
}

// The widget a change of the object's text or value goes to: its own, or its view's for an item of
// one (a cell).
const QWidget* widgetOf(QAccessibleInterface* i) {
    for (int depth = 0; i && depth < 4; i = i->parent(), ++depth)
        if (i->object() && i->object()->isWidgetType()) return static_cast<const QWidget*>(i->object());
    return nullptr;
}

bool changesText(const QDBusMessage& m) {
    static const QStringList changes{QStringLiteral("SetTextContents"), QStringLiteral("InsertText"),
                                     QStringLiteral("DeleteText"), QStringLiteral("CutText"),
                                     QStringLiteral("PasteText")};
    return m.interface() == QLatin1String("org.a11y.atspi.EditableText") && changes.contains(m.member());
}

// A value is a property of the object, set as properties are.
bool setsValue(const QDBusMessage& m) {
    const QList<QVariant> args = m.arguments();
    return m.interface() == QLatin1String("org.freedesktop.DBus.Properties") && m.member() == QLatin1String("Set") &&
           args.size() == 3 && args[0].toString() == QLatin1String("org.a11y.atspi.Value") &&
           args[1].toString() == QLatin1String("CurrentValue");
}

class RefusalsAnswered : public QDBusVirtualObject {
public:
    // Goes with Qt's bridge.
    explicit RefusalsAnswered(QDBusVirtualObject* qt) : QDBusVirtualObject(qt), qt_(qt) {}
    QString introspect(const QString& path) const override { return qt_ ? qt_->introspect(path) : QString(); }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (!qt_) return false;
        const bool text = changesText(m);
        if (text || setsValue(m)) {
            const QWidget* w = widgetOf(addressed(m.path()));
            if (w && TnAccess::refusesEdits(w)) {
                // A change of text says whether it was made; a property set that is not made is an
                // error.
                bus.send(text ? m.createReply(false)
                              : m.createErrorReply(QDBusError::AccessDenied,
                                                   QStringLiteral("The value cannot be changed now.")));
                return true;
            }
        }
        return qt_->handleMessage(m, bus);
    }

private:
    QPointer<QDBusVirtualObject> qt_;
};

// Puts the answers in front of Qt's bridge, once it has registered on the bus.
void standInFront() {
    // The connection Qt's bridge opened to the accessibility bus, by the name it gave it.
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) return;
    auto* qt = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kObjects));
    if (!qt || dynamic_cast<RefusalsAnswered*>(qt)) return;
    auto* front = new RefusalsAnswered(qt);
    bus.unregisterObject(kObjects);
    if (!bus.registerVirtualObject(kObjects, front, QDBusConnection::SubPath)) {
        delete front;
        bus.registerVirtualObject(kObjects, qt, QDBusConnection::SubPath);
    }
}

// Qt's bridge says accessibility is on, then registers on the bus.
class BusWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active && QCoreApplication::instance()) QTimer::singleShot(0, QCoreApplication::instance(), &standInFront);
    }
};

}  // namespace

void TnAccess::answerRefusalsOnTheBus() {
    static BusWatch watch;
    QAccessible::installActivationObserver(&watch);
    watch.accessibilityActiveChanged(QAccessible::isActive());
}
