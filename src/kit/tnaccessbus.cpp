// What a screen reader on the accessibility bus is answered, in front of Qt's bridge to the bus.
// Qt's bridge reads a call's arguments by place and type on trust: a call that lacks one (or a
// GetAll, which Qt's bridge reads as a Get) takes the program down. Every call is looked at here
// first against what its interface's method takes, as the bridge itself describes the interfaces
// (their introspection), and one that does not fit is answered with the bus's InvalidArgs error.
// GetAll is answered here, property by property, from what the bridge answers for each.
// Qt's bridge also answers a call of an interface by asking the object's Qt interface for it on
// trust: a table's call on a row of a list read the row's table, which it has not, and took the
// program down. A call of an interface the object has not is answered here with the bus's error.
// Qt's bridge also answers every change of a text ("set text contents", an insert, a delete, a cut
// or a paste) as made and every value set as taken, whatever became of it: Qt's interfaces for
// them return nothing. A text change the kit refuses (refusesEdits()) is answered here as not
// made; a value set it refuses is answered as the bridge answers a set (a reader's library takes
// no error there), and the reader is then told the value kept.
#include "tnaccess.h"
#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace {

// Where Qt's bridge answers for every object a screen reader reaches:
// "/org/a11y/atspi/accessible/<the object's QAccessible::Id>", the application at ".../root".
const QString kObjects = QStringLiteral("/org/a11y/atspi/accessible");

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kEditable = QStringLiteral("org.a11y.atspi.EditableText");
const QString kValue = QStringLiteral("org.a11y.atspi.Value");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kTable = QStringLiteral("org.a11y.atspi.Table");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kApplication = QStringLiteral("org.a11y.atspi.Application");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// The interfaces Qt's bridge serves: each method with the types of its arguments (D-Bus
// signatures, "-" for none), then each property, "=" after one that can be set. Read from what
// the bridge answers to Introspect.
struct BusInterface {
    const char* name;
    const char* methods;
    const char* properties;
};
const BusInterface kInterfaces[] = {
    {"org.a11y.atspi.Accessible",
     "GetChildAtIndex:i GetChildren:- GetIndexInParent:- GetRelationSet:- GetRole:- GetRoleName:- "
     "GetLocalizedRoleName:- GetState:- GetAttributes:- GetApplication:- GetInterfaces:-",
     "Name Description Parent ChildCount"},
    {"org.a11y.atspi.Application", "GetLocale:u GetApplicationBusAddress:-", "ToolkitName Version Id="},
    {"org.a11y.atspi.Component",
     "Contains:iiu GetAccessibleAtPoint:iiu GetExtents:u GetPosition:u GetSize:- GetLayer:- GetMDIZOrder:- "
     "GrabFocus:- GetAlpha:- SetExtents:iiiiu SetPosition:iiu SetSize:ii",
     ""},
    {"org.a11y.atspi.Text",
     "GetText:ii SetCaretOffset:i GetTextBeforeOffset:iu GetTextAtOffset:iu GetTextAfterOffset:iu "
     "GetCharacterAtOffset:i GetAttributeValue:is GetAttributes:i GetDefaultAttributes:- GetCharacterExtents:iu "
     "GetOffsetAtPoint:iiu GetNSelections:- GetSelection:i AddSelection:ii RemoveSelection:i SetSelection:iii "
     "GetRangeExtents:iiu GetBoundedRanges:iiiiuuu GetAttributeRun:ib GetDefaultAttributeSet:-",
     "CharacterCount CaretOffset"},
    {"org.a11y.atspi.EditableText",
     "SetTextContents:s InsertText:isi CopyText:ii CutText:ii DeleteText:ii PasteText:i", ""},
    {"org.a11y.atspi.Action", "GetDescription:i GetName:i GetKeyBinding:i GetActions:- DoAction:i", "NActions"},
    {"org.a11y.atspi.Value", "SetCurrentValue:d", "MinimumValue MaximumValue MinimumIncrement CurrentValue="},
    // A table's methods also say what their numbers are, which must be places the table has: a row
    // (r), a column (c), a cell counted row by row (n).
    {"org.a11y.atspi.Table",
     "GetAccessibleAt:ii:rc GetIndexAt:ii:rc GetRowAtIndex:i:n GetColumnAtIndex:i:n GetRowDescription:i:r "
     "GetColumnDescription:i:c GetRowExtentAt:ii:rc GetColumnExtentAt:ii:rc GetRowHeader:i:r GetColumnHeader:i:c "
     "GetSelectedRows:- GetSelectedColumns:- IsRowSelected:i:r IsColumnSelected:i:c IsSelected:ii:rc "
     "AddRowSelection:i:r AddColumnSelection:i:c RemoveRowSelection:i:r RemoveColumnSelection:i:c "
     "GetRowColumnExtentsAtIndex:i:n",
     "NRows NColumns Caption Summary NSelectedRows NSelectedColumns"},
    {"org.freedesktop.DBus.Properties", "Get:ss Set:ssv GetAll:s", ""},
    {"org.freedesktop.DBus.Introspectable", "Introspect:-", ""},
    {"org.freedesktop.DBus.Peer", "Ping:- GetMachineId:-", ""},  // answered by the bus's library
};

const BusInterface* busInterface(const QString& name) {
    for (const BusInterface& i : kInterfaces)
        if (name == QLatin1String(i.name)) return &i;
    return nullptr;
}

// What `member` of the interface takes ("" for nothing), or null when it has no such method.
// `places` is what its numbers are, for a table's.
std::optional<QString> takes(const BusInterface& i, const QString& member, QString* places = nullptr) {
    for (const QString& m : QString::fromLatin1(i.methods).split(QLatin1Char(' '))) {
        const QString name = m.section(QLatin1Char(':'), 0, 0);
        if (name != member) continue;
        const QString in = m.section(QLatin1Char(':'), 1, 1);
        if (places) *places = m.section(QLatin1Char(':'), 2);
        return in == QLatin1String("-") ? QString() : in;
    }
    return std::nullopt;
}

// Whether each number of a table's call is a place the table `t` has (Qt's bridge uses the cell
// there without looking whether there is one). A table may count a row that has no cell (Qt's file
// dialog's list, moved to an empty folder, still says one row of four columns): for the calls whose
// cell the bridge reads, the cell must be there too, with what a cell answers.
bool inTable(QAccessibleTableInterface* t, const QString& member, const QString& places, const QList<QVariant>& args) {
    const int rows = t->rowCount(), columns = t->columnCount();
    for (int k = 0; k < places.size(); ++k) {
        const int n = args.value(k).toInt();
        const int end = places[k] == QLatin1Char('r') ? rows : places[k] == QLatin1Char('c') ? columns : rows * columns;
        if (n < 0 || n >= end) return false;
    }
    const auto cellThere = [t](int row, int column) {
        QAccessibleInterface* cell = t->cellAt(row, column);
        return cell && cell->isValid() && cell->tableCellInterface();
    };
    const int first = args.value(0).toInt();
    if (member == QLatin1String("IsSelected") || member == QLatin1String("GetRowExtentAt") ||
        member == QLatin1String("GetColumnExtentAt"))
        return cellThere(first, args.value(1).toInt());
    if (member == QLatin1String("GetRowHeader")) return columns > 0 && cellThere(first, 0);
    if (member == QLatin1String("GetRowColumnExtentsAtIndex")) return cellThere(first / columns, first % columns);
    return true;
}

// Whether the object has the interface, as Qt's bridge tells a reader (the object's Qt interface
// of that kind): for a call of it the bridge reads that Qt interface, a table's without looking
// whether it is there. Every object answers the Accessible and Component interfaces (what the
// bridge reads for them, a place, a parent and children, every object has; one shown once and
// hidden since, which the bridge no longer calls a component, still answers where it is), and the
// bus's own. Actions are read from the object's actions or its value; an edit needs the text it
// changes. The bridge serves no other interface.
bool has(QAccessibleInterface* i, const QString& interface) {
    if (interface == QLatin1String("org.a11y.atspi.Accessible") ||
        interface == QLatin1String("org.a11y.atspi.Component") || interface.startsWith(QLatin1String("org.freedesktop.DBus.")))
        return true;
    if (interface == kApplication) return i->role() == QAccessible::Application;
    if (interface == kAction) return i->actionInterface() || i->valueInterface();
    if (interface == kText) return i->textInterface();
    if (interface == kEditable) return i->textInterface() && i->editableTextInterface();
    if (interface == kValue) return i->valueInterface();
    if (interface == kTable) return i->tableInterface();
    return false;
}

QStringList propertiesOf(const BusInterface& i) {
    QStringList names = QString::fromLatin1(i.properties).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& n : names)
        if (n.endsWith(QLatin1Char('='))) n.chop(1);
    return names;
}

// 1 when the interface has the property and it can be set, 0 when it is read only, -1 when none.
int settable(const BusInterface& i, const QString& property) {
    for (const QString& p : QString::fromLatin1(i.properties).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (p == property) return 0;
        if (p == property + QLatin1Char('=')) return 1;
    }
    return -1;
}

// The object at `path` as the bridge finds it (the application at ".../root", any other by the id
// the path ends in), while it is valid: its control may have gone since the reader learnt its path,
// and then nothing more is asked of it.
QAccessibleInterface* addressed(const QString& path) {
    QAccessibleInterface* i = nullptr;
    if (path == kObjects + QStringLiteral("/root")) {
        i = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    } else {
        const QStringList parts = path.split(QLatin1Char('/'));
        if (parts.size() == 6) i = QAccessible::accessibleInterface(parts[5].toUInt());
    }
    return i && i->isValid() ? i : nullptr;
}

// The widget a change of the object's text or value goes to: its own, or its view's for an item of
// one (a cell).
QWidget* widgetOf(QAccessibleInterface* i) {
    for (int depth = 0; i && depth < 4; i = i->parent(), ++depth)
        if (i->object() && i->object()->isWidgetType()) return static_cast<QWidget*>(i->object());
    return nullptr;
}

bool changesText(const QDBusMessage& m) {
    static const QStringList changes{QStringLiteral("SetTextContents"), QStringLiteral("InsertText"),
                                     QStringLiteral("DeleteText"), QStringLiteral("CutText"),
                                     QStringLiteral("PasteText")};
    return m.interface() == kEditable && changes.contains(m.member());
}

// A value is a property of the object, set as properties are, or by the Value interface's method.
bool setsValue(const QDBusMessage& m) {
    if (m.interface() == kValue) return m.member() == QLatin1String("SetCurrentValue");
    const QList<QVariant> args = m.arguments();
    return m.interface() == kProperties && m.member() == QLatin1String("Set") && args.size() == 3 &&
           args[0].toString() == kValue && args[1].toString() == QLatin1String("CurrentValue");
}

// A range of text with what is in it, as GetBoundedRanges answers: Qt's bridge gives none, in a
// type it has not told the bus how to send, so that no answer leaves and the reader waits for
// one. None is answered here.
struct TextRange {
    int start = 0;
    int end = 0;
    QString text;
    QDBusVariant value;
};
QDBusArgument& operator<<(QDBusArgument& a, const TextRange& r) {
    a.beginStructure();
    a << r.start << r.end << r.text << r.value;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, TextRange& r) {
    a.beginStructure();
    a >> r.start >> r.end >> r.text >> r.value;
    a.endStructure();
    return a;
}

class BusFront : public QDBusVirtualObject {
public:
    // Goes with Qt's bridge.
    explicit BusFront(QDBusVirtualObject* qt) : QDBusVirtualObject(qt), qt_(qt) {}
    // Described only while it is there: the bridge's description asks the object's place, role
    // and interfaces, of a widget that may be gone.
    QString introspect(const QString& path) const override {
        return qt_ && addressed(path) ? qt_->introspect(path) : QString();
    }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        // A call on an object whose control has gone (a reader reads an event's source after the
        // screen that sent it went) is answered as the bridge answers it: with the bus's error for
        // an object not there, before anything asks the object more.
        if (!qt_ || !addressed(m.path())) return false;
        // A call of an interface the object has not, before the bridge reads the interface that
        // is not there. One that names no interface goes on as it came: it reaches none of the
        // bridge's (the bus's library describes the object to one named Introspect).
        if (!m.interface().isEmpty() && !has(addressed(m.path()), m.interface())) {
            bus.send(m.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface %1 here.").arg(m.interface())));
            return true;
        }
        if (const QString wrong = misfit(m); !wrong.isEmpty()) {
            bus.send(m.createErrorReply(kInvalidArgs, wrong));
            return true;
        }
        if (m.interface() == kProperties && m.member() == QLatin1String("GetAll")) {
            bus.send(m.createReply(QVariant::fromValue(all(m, bus))));
            return true;
        }
        const bool text = changesText(m);
        if (text || setsValue(m)) {
            QAccessibleInterface* i = addressed(m.path());
            QWidget* w = widgetOf(i);
            if (w && TnAccess::refusesEdits(w)) {
                if (text) {
                    // A change of text says whether it was made.
                    bus.send(m.createReply(false));
                } else {
                    // As the bridge answers a set; the reader then hears the value that stays.
                    bus.send(m.createReply());
                    if (QAccessibleValueInterface* v = i->valueInterface()) {
                        QAccessibleValueChangeEvent kept(i, v->currentValue());
                        QAccessible::updateAccessibility(&kept);
                    }
                }
                return true;
            }
        }
        if (m.interface() == kValue) {
            // Qt's bridge takes the Value interface's own method for a property's set and reads
            // arguments it does not have: the value is set here, as a set of the property is.
            addressed(m.path())->valueInterface()->setCurrentValue(m.arguments()[0]);
            bus.send(m.createReply());
            return true;
        }
        if (m.interface() == kText || m.interface() == kEditable) return textCall(m, bus, addressed(m.path()));
        return qt_->handleMessage(m, bus);
    }

private:
    // A call of the Text or EditableText interface on the object `i`: every offset, length and
    // selection it holds is brought within the object's text here, whatever object it is (Qt's
    // text code takes them on trust: a length of two thousand million characters held the program
    // for minutes, an offset below 0 read before the text), and the parts of the text are read by
    // the kit's reading (Qt's own never ends at the end of a box). Only an object with the
    // interface comes here.
    bool textCall(const QDBusMessage& m, const QDBusConnection& bus, QAccessibleInterface* i) {
        QAccessibleTextInterface* t = i->textInterface();
        QAccessibleEditableTextInterface* e = i->editableTextInterface();
        const QString& member = m.member();
        const int n = std::max(t->characterCount(), 0);
        QList<QVariant> args = m.arguments();
        const auto offset = [&](int k) { args[k] = std::clamp(args[k].toInt(), 0, n); };
        const auto range = [&](int k) {
            int start = args[k].toInt(), end = args[k + 1].toInt();
            TnAccess::bringWithin(n, start, end);
            args[k] = start;
            args[k + 1] = end;
        };
        static const QStringList reads{QStringLiteral("GetTextBeforeOffset"), QStringLiteral("GetTextAtOffset"),
                                       QStringLiteral("GetTextAfterOffset")};
        if (const qsizetype side = reads.indexOf(member); side >= 0) {
            // The boundary kinds a reader names: a character, a word's start or end, a sentence's, a line's.
            static const QAccessible::TextBoundaryType kinds[] = {
                QAccessible::CharBoundary,     QAccessible::WordBoundary,     QAccessible::WordBoundary,
                QAccessible::SentenceBoundary, QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                QAccessible::LineBoundary};
            const uint kind = args[1].toUInt();
            if (kind >= std::size(kinds)) {
                bus.send(m.createErrorReply(kInvalidArgs, QStringLiteral("No boundary of kind %1.").arg(kind)));
                return true;
            }
            int start = -1, end = -1;
            const QString part = TnAccess::readText(t, args[0].toInt(), kinds[kind], TnAccess::TextSide(side), &start, &end);
            bus.send(m.createReply(QVariantList{part, start, end}));
            return true;
        }
        // A point or extents within the object's window, when it has no window now (a closed
        // dialog, Help hidden): the bridge would read the window it has not. Nothing is there.
        static const QStringList placed{QStringLiteral("GetOffsetAtPoint"), QStringLiteral("GetCharacterExtents"),
                                        QStringLiteral("GetRangeExtents")};
        if (placed.contains(member) && !i->window()) {
            if (member == QLatin1String("GetOffsetAtPoint")) bus.send(m.createReply(-1));
            else bus.send(m.createReply(QVariantList{0, 0, 0, 0}));
            return true;
        }
        if (member == QLatin1String("GetCharacterAtOffset")) {
            // The character there (a pair of surrogates as the one it is), none outside the text.
            const int at = args[0].toInt();
            const QString c = at >= 0 && at < n ? t->text(at, std::min(at + 2, n)) : QString();
            char32_t code = 0;
            if (!c.isEmpty())
                code = c.size() == 2 && c[0].isHighSurrogate() && c[1].isLowSurrogate() ? QChar::surrogateToUcs4(c[0], c[1])
                                                                                        : c[0].unicode();
            bus.send(m.createReply(int(code)));
            return true;
        }
        if (member == QLatin1String("GetBoundedRanges")) {
            // Qt's bridge gives none, in a type it has not told the bus how to send, so that no
            // answer leaves and the reader waits for one. None is answered here.
            static const QMetaType registered = qDBusRegisterMetaType<QList<TextRange>>();
            Q_UNUSED(registered);
            bus.send(m.createReply(QVariant::fromValue(QList<TextRange>())));
            return true;
        }
        // A selection the text has (the first one can always be set, which makes it).
        const int selections = std::max(t->selectionCount(), 0);
        const int chosen = args.isEmpty() ? 0 : args[0].toInt();
        if (member == QLatin1String("GetSelection") && (chosen < 0 || chosen >= selections)) {
            // None: the caret, as the bridge answers for none.
            const int caret = std::clamp(t->cursorPosition(), 0, n);
            bus.send(m.createReply(QVariantList{caret, caret}));
            return true;
        }
        if ((member == QLatin1String("RemoveSelection") && (chosen < 0 || chosen >= selections)) ||
            (member == QLatin1String("SetSelection") && (chosen < 0 || chosen >= std::max(selections, 1)))) {
            bus.send(m.createReply(false));
            return true;
        }
        if (member == QLatin1String("InsertText")) {
            // Qt's bridge makes the text as long as the length said, whatever that is; the text is
            // put in here, as long as it is (a length past it, a client's count of its bytes, or
            // one below nothing is all of it), at a place the text has.
            const QString text = args[1].toString();
            const int length = args[2].toInt();
            e->insertText(std::clamp(args[0].toInt(), 0, n), length < 0 || length > text.size() ? text : text.left(length));
            bus.send(m.createReply(true));
            return true;
        }
        static const QStringList offsets{QStringLiteral("SetCaretOffset"), QStringLiteral("GetAttributeValue"),
                                         QStringLiteral("GetAttributes"), QStringLiteral("GetAttributeRun"),
                                         QStringLiteral("PasteText")};
        // Qt's bridge also measures a range one offset at a time, from its start to its end: a
        // range of a billion offsets held the program for minutes.
        static const QStringList ranges{QStringLiteral("GetText"),  QStringLiteral("AddSelection"),
                                        QStringLiteral("GetRangeExtents"), QStringLiteral("CopyText"),
                                        QStringLiteral("CutText"), QStringLiteral("DeleteText")};
        if (offsets.contains(member)) offset(0);
        else if (ranges.contains(member)) range(0);
        else if (member == QLatin1String("SetSelection")) range(1);
        // A character's extents, and a range's (which the bridge measures up to its end, included),
        // only of characters the text has.
        if (member == QLatin1String("GetCharacterExtents")) args[0] = std::clamp(args[0].toInt(), 0, std::max(n - 1, 0));
        if (member == QLatin1String("GetRangeExtents")) args[1] = std::max(std::min(args[1].toInt(), n - 1), args[0].toInt());
        QDBusMessage within = m;
        within.setArguments(args);
        return qt_->handleMessage(within, bus);
    }

    // Why the call does not fit what its interface's method takes, or nothing when it does. A call
    // without an interface goes on to the bridge as it came (it answers none).
    QString misfit(const QDBusMessage& m) const {
        const BusInterface* i = busInterface(m.interface());
        if (!i) return {};
        QString places;
        const std::optional<QString> in = takes(*i, m.member(), &places);
        if (!in) return QStringLiteral("No method %1 in %2.").arg(m.member(), m.interface());
        if (m.signature() != *in)
            return QStringLiteral("%1 takes \"%2\", not \"%3\".").arg(m.member(), *in, m.signature());
        if (!places.isEmpty() && !inTable(addressed(m.path())->tableInterface(), m.member(), places, m.arguments()))
            return QStringLiteral("The table has no such place.");
        if (m.interface() != kProperties) return {};
        // A property's interface and name: the bridge turns them into a call of its own.
        const QString of = m.arguments().value(0).toString();
        const BusInterface* owner = busInterface(of);
        if (!owner || !has(addressed(m.path()), of)) return QStringLiteral("No interface %1 here.").arg(of);
        if (m.member() == QLatin1String("GetAll")) return {};
        const int set = settable(*owner, m.arguments().value(1).toString());
        if (set < 0) return QStringLiteral("No property %1 in %2.").arg(m.arguments().value(1).toString(), of);
        if (m.member() == QLatin1String("Set") && set == 0) return QStringLiteral("The property is read only.");
        return {};
    }

    // Every property of the interface, each as the bridge gives it to a Get.
    QVariantMap all(const QDBusMessage& m, const QDBusConnection& bus) {
        QVariantMap values;
        const QString of = m.arguments().value(0).toString();
        for (const QString& property : propertiesOf(*busInterface(of))) {
            QDBusMessage get = QDBusMessage::createMethodCall(bus.baseService(), m.path(), kProperties,
                                                              QStringLiteral("Get"));
            get << of << property;
            // A call to the program itself, answered within it.
            const QDBusMessage r = QDBusConnection(bus).call(get, QDBus::Block, 2000);
            if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty())
                values.insert(property, r.arguments().first().value<QDBusVariant>().variant());
        }
        return values;
    }

    QPointer<QDBusVirtualObject> qt_;
};

// Puts the front in front of Qt's bridge, once it has registered on the bus.
void standInFront() {
    // The connection Qt's bridge opened to the accessibility bus, by the name it gave it.
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) return;
    auto* qt = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kObjects));
    if (!qt || dynamic_cast<BusFront*>(qt)) return;
    auto* front = new BusFront(qt);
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
