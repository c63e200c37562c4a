// What a screen reader on the accessibility bus is answered, through Qt's own bridge to the bus,
// on a bus of the test's own (as the one a screen reader's arrival starts). Every call of every
// interface an object serves, on the objects of each kind of window the kit makes, without its
// arguments, with ones of the wrong types or with one too many, as a client or a generic inspector
// may send them: the program answers each (the bus's InvalidArgs for one that does not fit) and
// runs on; GetAll gives each property as Get gives it. Every call of every interface the bridge
// serves, with numbers in range and far out of it, on each of those objects whatever it says it
// has: each answered (the bus's error for an interface the object has not) and the program runs
// on. A change of a
// box's text or value: made, it is answered as made; refused (a question blocks the box's window,
// or the box is read-only), the box keeps what it held, a text change is answered as not made and
// a value set as the bridge answers a set, the reader then told the value kept.
// An object whose control has gone (a window closed, a menu closed, a list rebuilt, Help's page
// replaced, and a widget asked for in its own teardown, as an event sent then asks for it) is
// answered on every call of every interface, and the program runs on. Every text object is read
// by every boundary at every offset at once; and every number of every text call, however far out
// of the text, is brought within it, on every window kind (a notice and Qt's file dialog included).
#include "kit/tnaccess.h"
#include "kit/tnconfirm.h"
#include "kit/tncontrols.h"
#include "kit/tnhelp.h"
#include "kit/tnkeylist.h"
#include "kit/tnui.h"
#include "kit/tnwindow.h"
#include <QAbstractItemView>
#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QElapsedTimer>
#include <QtTest>
#include <limits>
#include <memory>

namespace {
const QString kEditable = QStringLiteral("org.a11y.atspi.EditableText");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");

// An object's interfaces as it describes itself: each method with the types it takes.
using Described = QMap<QString, QList<QPair<QString, QString>>>;
Described describe(const QString& xml) {
    Described d;
    QXmlStreamReader r(xml);
    QString interface, method;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        const auto at = [&r](const char* a) { return r.attributes().value(QLatin1String(a)).toString(); };
        if (r.name() == QLatin1String("interface")) {
            interface = at("name");
            d[interface];
            method.clear();
        } else if (r.name() == QLatin1String("method")) {
            method = at("name");
            d[interface].append({method, QString()});
        } else if (r.name() == QLatin1String("signal") || r.name() == QLatin1String("property")) {
            method.clear();
        } else if (r.name() == QLatin1String("arg") && !method.isEmpty() && at("direction") != QLatin1String("out")) {
            d[interface].last().second += at("type");
        }
    }
    return d;
}

// The properties of each interface an object describes.
QMap<QString, QStringList> propertiesOf(const QString& xml) {
    QMap<QString, QStringList> d;
    QXmlStreamReader r(xml);
    QString interface;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == QLatin1String("interface")) interface = r.attributes().value(QLatin1String("name")).toString();
        else if (r.name() == QLatin1String("property"))
            d[interface] << r.attributes().value(QLatin1String("name")).toString();
    }
    return d;
}

// Arguments for the types of `signature`: as they should be (`fit`), every number `number`, or
// each of another type.
enum class Args { Fit, WrongTypes };
QVariantList arguments(const QString& signature, Args how, qint64 number = 1) {
    QVariantList args;
    for (const QChar t : signature) {
        const char c = t.toLatin1();
        if (how == Args::WrongTypes) {
            args << (c == 's' || c == 'v' ? QVariant(7) : QVariant(QStringLiteral("x")));
        } else if (c == 'i') {
            args << int(number);
        } else if (c == 'u') {
            args << uint(number);
        } else if (c == 'd') {
            args << double(number);
        } else if (c == 'b') {
            args << true;
        } else if (c == 'v') {
            args << QVariant::fromValue(QDBusVariant(1.0));
        } else {
            args << QStringLiteral("x");
        }
    }
    return args;
}

// The registry of a screen reader's bus, as far as the bridge asks it: which events a reader
// listens to (all of an object's). It answers from a thread of its own: the bridge asks it waiting.
struct Listener {
    QString bus;
    QString event;
};
QDBusArgument& operator<<(QDBusArgument& a, const Listener& l) {
    a.beginStructure();
    a << l.bus << l.event;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Listener& l) {
    a.beginStructure();
    a >> l.bus >> l.event;
    a.endStructure();
    return a;
}
// What Qt's text code says when a number it was given lies outside the text (it then reads or
// sets nothing there, or worse): heard while a test watches for it.
QStringList& outsideTheText() {
    static QStringList said;
    return said;
}
QtMessageHandler& passedOn() {
    static QtMessageHandler h = nullptr;
    return h;
}
void hearText(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("out of range")) || message.contains(QLatin1String("Invalid start position")))
        outsideTheText() << message;
    passedOn()(type, context, message);
}
// From now until the guard goes, what Qt's text code says of numbers outside the text is kept.
auto watchingText() {
    outsideTheText().clear();
    passedOn() = qInstallMessageHandler(hearText);
    return qScopeGuard([] { qInstallMessageHandler(passedOn()); });
}
}  // namespace
Q_DECLARE_METATYPE(Listener)

class Registry : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.atspi.Registry")
public slots:
    QList<Listener> GetRegisteredEvents() { return {{QStringLiteral(":1.0"), QStringLiteral("object:")}}; }
};

class TstAccessBus : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QProcess daemon_;
    QDBusConnection reader_{QString()};
    std::unique_ptr<QSpiAccessibleBridge> bridge_;
    Registry registry_;
    QThread registryThread_;
    QList<QDBusMessage> heard_;  // what the reader heard of objects' changes

    static QString pathOf(QWidget* w) {
        const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(w));
        return QStringLiteral("/org/a11y/atspi/accessible/%1").arg(id);
    }

    // A call of the reader to the object at `path`, and its answer (an error named "no answer"
    // when none came).
    QDBusMessage call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& args) {
        const QString app = QDBusConnection(QStringLiteral("a11y")).baseService();
        QDBusMessage m = QDBusMessage::createMethodCall(app, path, interface, member);
        m.setArguments(args);
        QDBusPendingCall pending = reader_.asyncCall(m, 5000);
        QDeadlineTimer deadline(6000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // The bus's own answer when the program sent none in time is none from the program.
        if (!pending.isFinished() || pending.reply().errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            return m.createErrorReply(QStringLiteral("no answer"), {});
        return pending.reply();
    }


    static QString pathOf(QAccessibleInterface* i) {
        return QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(i));
    }

    // The paths of an object and of every object under it, as a reader walking it learns them.
    static void pathsUnder(QAccessibleInterface* i, QStringList& paths, int depth = 0) {
        if (!i || !i->isValid() || depth > 40) return;
        const QString path = pathOf(i);
        if (paths.contains(path)) return;
        paths << path;
        for (int k = 0; k < i->childCount(); ++k) pathsUnder(i->child(k), paths, depth + 1);
    }

    // The path of every widget of `top` as it is asked for while it goes: an event sent during a
    // window's teardown (the keyboard leaving a control, a child gone) names its source then, and a
    // reader learns the path of an object made for a widget already on its way out.
    static void keepTeardownPaths(QWidget* top, QStringList& paths) {
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* w : std::as_const(widgets))
            QObject::connect(w, &QObject::destroyed, w, [&paths](QObject* o) {
                if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o)) paths << pathOf(i);
            });
    }

    // A window holding each kind of object the kit makes or describes: a menu bar, Qt's boxes, a
    // table, a list (given back), a scroll bar, the kit's key list, choice, switch and buttons, a label.
    static QListWidget* fillWithEveryKind(QWidget* main) {
        auto* col = new QVBoxLayout(main);
        auto* bar = new QMenuBar;
        bar->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Page Setup…"));
        col->setMenuBar(bar);
        auto* table = new QTableWidget(2, 2);
        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Lumber")));
        auto* list = new QListWidget;
        list->addItems({QStringLiteral("Ann"), QStringLiteral("Bo")});
        auto* keys = new TnKeyList(QStringLiteral("Sheets"));
        keys->setRows({{QStringLiteral("a1"), new QWidget(keys), QStringLiteral("A1")}});
        for (QWidget* w : QList<QWidget*>{
                 new QLineEdit(QStringLiteral("Dana Cole")), new QPlainTextEdit(QStringLiteral("Gate code 1234")),
                 new QTextEdit(QStringLiteral("Bring <b>ladders</b>")), new QSpinBox, new QScrollBar(Qt::Horizontal),
                 table, list, keys, new TnSegment({{0, QStringLiteral("Day")}, {1, QStringLiteral("Week")}}, 0),
                 new TnSwitch(QStringLiteral("Billable")), new TnChromeButton(QStringLiteral("Print")),
                 new QPushButton(QStringLiteral("Close")), new QLabel(QStringLiteral("Due Friday"))})
            col->addWidget(w);
        return list;
    }

    // Help, open on a page of a heading, a text and a key.
    static bool showHelp() {
        TnHelpWindow::setAppName(QStringLiteral("Kit"));
        TnHelpWindow::setPages({{QStringLiteral("keys"), QStringLiteral("Keys"), QString(),
                                 {HelpBlock::heading(QStringLiteral("Moving")),
                                  HelpBlock::text(QStringLiteral("Find a record by its name.")),
                                  HelpBlock::key(QStringLiteral("Ctrl+F"), QStringLiteral("Find"))}}});
        TnHelpWindow::show(QStringLiteral("keys"));
        return QTest::qWaitForWindowExposed(TnHelpWindow::window());
    }

    // What the object at `path` says of itself (its introspection).
    QString introspection(const QString& path) {
        return call(path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"), {})
            .arguments()
            .value(0)
            .toString();
    }

    // The paths of the objects under the one at `path`, as GetChildren gives them.
    QStringList childrenOf(const QString& path) {
        const QDBusMessage children = call(path, kAccessible, QStringLiteral("GetChildren"), {});
        QStringList paths;
        if (children.type() != QDBusMessage::ReplyMessage) return paths;
        const QDBusArgument list = children.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath child;
            list.beginStructure();
            list >> service >> child;
            list.endStructure();
            paths << child.path();
        }
        list.endArray();
        return paths;
    }

    // Every path of the reader's walk from the application down whose object has one of `interfaces`.
    QStringList objectsWith(const QStringList& interfaces) {
        QStringList found, seen;
        QStringList todo{kRoot};
        while (!todo.isEmpty()) {
            const QString path = todo.takeFirst();
            if (seen.contains(path) || seen.size() > 3000) continue;
            seen << path;
            const Described d = describe(introspection(path));
            for (const QString& i : interfaces)
                if (d.contains(i) && !found.contains(path)) found << path;
            todo << childrenOf(path);
        }
        return found;
    }

public slots:
    void hear(const QDBusMessage& m) { heard_ << m; }

private:
    // A call of the reader to the object of `w`, and what it was answered: a reply's value ("done"
    // for one without), else the error's name.
    QString ask(QWidget* w, const QString& interface, const QString& member, const QVariantList& args) {
        const QDBusMessage r = call(pathOf(w), interface, member, args);
        if (r.type() == QDBusMessage::ErrorMessage) return r.errorName();
        return r.arguments().isEmpty() ? QStringLiteral("done") : r.arguments().first().toString();
    }

    // What an inspector does with an object, then each of its methods asked amiss. The objects
    // under it follow, as the reader's walk reaches them; each object's path is kept in `seen` with
    // what it says it has. False (and why, in `failure`) at the first answer that is not as it
    // should be.
    bool walk(const QString& path, int depth, QString& failure, QMap<QString, Described>& seen) {
        const QDBusMessage intro = call(path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                        QStringLiteral("Introspect"), {});
        if (intro.type() != QDBusMessage::ReplyMessage) {
            failure = path + QStringLiteral(": Introspect: ") + intro.errorName();
            return false;
        }
        const Described described = describe(intro.arguments().value(0).toString());
        seen.insert(path, described);
        if (!described.contains(kAccessible)) {
            failure = path + QStringLiteral(": no Accessible interface");
            return false;
        }
        for (auto it = described.cbegin(); it != described.cend(); ++it) {
            const QString& interface = it.key();
            // Every property, as Get gives it.
            const QDBusMessage all = call(path, kProperties, QStringLiteral("GetAll"), {interface});
            if (all.type() != QDBusMessage::ReplyMessage) {
                failure = path + QStringLiteral(": GetAll ") + interface + QStringLiteral(": ") + all.errorName();
                return false;
            }
            const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().value(0));
            for (auto v = values.cbegin(); v != values.cend(); ++v) {
                const QDBusMessage one = call(path, kProperties, QStringLiteral("Get"), {interface, v.key()});
                const QVariant got = one.arguments().value(0).value<QDBusVariant>().variant();
                if (got.userType() != v.value().userType() ||
                    (got.userType() != qMetaTypeId<QDBusArgument>() && got != v.value())) {
                    failure = QStringLiteral("%1: GetAll and Get differ on %2.%3").arg(path, interface, v.key());
                    return false;
                }
            }
            // The bus's library answers Peer's calls itself, before the program sees them.
            if (interface == QLatin1String("org.freedesktop.DBus.Peer")) continue;
            for (const auto& [member, takes] : it.value()) {
                // Asked amiss: without its arguments, with ones of other types, one too many.
                QList<QVariantList> amiss{arguments(takes, Args::Fit) << QStringLiteral("more")};
                if (!takes.isEmpty()) amiss << QVariantList() << arguments(takes, Args::WrongTypes);
                for (const QVariantList& args : amiss) {
                    const QDBusMessage r = call(path, interface, member, args);
                    if (r.errorName() != kInvalidArgs) {
                        failure = QStringLiteral("%1: %2.%3 asked amiss (%4 arguments): %5")
                                      .arg(path, interface, member)
                                      .arg(args.size())
                                      .arg(r.type() == QDBusMessage::ErrorMessage ? r.errorName()
                                                                                   : QStringLiteral("a reply"));
                        return false;
                    }
                }
            }
        }
        // The objects under it, as a reader's walk reaches them (a window's objects, not another's).
        if (depth == 0) return true;
        const QStringList paths = childrenOf(path);
        for (const QString& child : paths)
            if (!seen.contains(child) && !walk(child, depth - 1, failure, seen)) return false;
        return true;
    }

    // Every method of every interface any of the objects says it has, sent to each of them,
    // whatever it says it has itself: with every offset, index and kind in range (0) and far out
    // of it either way. Each is answered; an interface the object does not say it has, with the
    // bus's error (but Component's places, which every object answers). A table's calls at its
    // first cell are answered as before. False (and why, in `failure`) at the first answer that is
    // not as it should be.
    bool askEverything(const QMap<QString, Described>& seen, QString& failure) {
        Described served;
        for (const Described& d : seen)
            for (auto it = d.cbegin(); it != d.cend(); ++it)
                for (const auto& method : it.value())
                    if (!served[it.key()].contains(method)) served[it.key()] << method;
        served.remove(QStringLiteral("org.freedesktop.DBus.Peer"));  // the bus's library answers these
        // The bridge names a role through the platform's own bridge, which the test's platform
        // (offscreen) has not: asked here, a role's call reads what is there only in a running
        // program. The real reader's test (app_tst_orca) asks them of the running program.
        QList<QPair<QString, QString>>& accessible = served[kAccessible];
        accessible.removeIf([](const QPair<QString, QString>& m) { return m.first.contains(QLatin1String("Role")); });
        for (const char* i : {"org.a11y.atspi.Text", "org.a11y.atspi.EditableText", "org.a11y.atspi.Value",
                              "org.a11y.atspi.Table", "org.a11y.atspi.Action", "org.a11y.atspi.Component",
                              "org.a11y.atspi.Application"})
            if (!served.contains(QLatin1String(i))) {
                failure = QStringLiteral("no object has %1").arg(QLatin1String(i));
                return false;
            }
        const QString kTable = QStringLiteral("org.a11y.atspi.Table");
        const auto count = [this, &kTable](const QString& path, const char* property) {
            const QDBusMessage r = call(path, kProperties, QStringLiteral("Get"), {kTable, QString::fromLatin1(property)});
            return r.arguments().value(0).value<QDBusVariant>().variant().toInt();
        };
        for (auto object = seen.cbegin(); object != seen.cend(); ++object) {
            const QString& path = object.key();
            const bool firstCell = object.value().contains(kTable) && count(path, "NRows") > 0 && count(path, "NColumns") > 0;
            for (auto it = served.cbegin(); it != served.cend(); ++it) {
                const QString& interface = it.key();
                const bool says = object.value().contains(interface);
                const bool everywhere = interface == QLatin1String("org.a11y.atspi.Component") ||
                                        interface.startsWith(QLatin1String("org.freedesktop.DBus."));
                for (const auto& [member, takes] : it.value()) {
                    const bool numbered = takes.contains(QLatin1Char('i')) || takes.contains(QLatin1Char('u'));
                    for (const qint64 n : {qint64(0), qint64(-1), qint64(1073741824)}) {
                        if (!numbered && n != 0) break;
                        const QDBusMessage r = call(path, interface, member, arguments(takes, Args::Fit, n));
                        const QString what = QStringLiteral("%1: %2.%3(%4…)").arg(path, interface, member).arg(n);
                        if (r.errorName() == QLatin1String("no answer")) {
                            failure = what + QStringLiteral(": no answer");
                            return false;
                        }
                        if (!says && !everywhere && r.type() != QDBusMessage::ErrorMessage) {
                            failure = what + QStringLiteral(": answered by an object that has no such interface");
                            return false;
                        }
                        // (A row or column at a child's index counts the headers: child 0 is their corner.)
                        if (firstCell && interface == kTable && n == 0 && !member.endsWith(QLatin1String("AtIndex")) &&
                            r.type() != QDBusMessage::ReplyMessage) {
                            failure = what + QStringLiteral(": not answered by the table: ") + r.errorName();
                            return false;
                        }
                    }
                }
            }
        }
        return true;
    }

private slots:
    void initTestCase() {
        TnUI::shared().applyPalette();  // the kit's look, which installs its accessibility
        // A bus of its own, which starts no service.
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                    "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                         .arg(dir_.path())
                         .toUtf8());
        config.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        QVERIFY2(daemon_.waitForStarted(), "dbus-daemon did not start (scripts/setup.sh installs it)");
        QVERIFY(QTest::qWaitFor([this] { return daemon_.canReadLine(); }, 5000));
        const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
        // Qt's bridge to the accessibility bus, as a screen reader's arrival switches it on.
        qputenv("AT_SPI_BUS_ADDRESS", address.toLocal8Bit());
        bridge_ = std::make_unique<QSpiAccessibleBridge>();
        bridge_->enabledChanged(true);
        // What the program tells a reader, as the bridge is given it: the test's platform passes
        // nothing on, and says no reader listens unless told.
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(true);
        static QSpiAccessibleBridge* bridge = nullptr;
        bridge = bridge_.get();
        QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
            if (bridge) bridge->notifyAccessibilityUpdate(e);
        });
        QVERIFY(QDBusConnection(QStringLiteral("a11y")).isConnected());
        reader_ = QDBusConnection::connectToBus(address, QStringLiteral("reader"));
        QVERIFY(reader_.isConnected());
        // A reader listens: the registry says so to the bridge.
        qDBusRegisterMetaType<Listener>();
        qDBusRegisterMetaType<QList<Listener>>();
        QVERIFY(reader_.registerObject(QStringLiteral("/org/a11y/atspi/registry"), &registry_,
                                       QDBusConnection::ExportAllSlots));
        registry_.moveToThread(&registryThread_);
        registryThread_.start();
        QVERIFY(reader_.registerService(QStringLiteral("org.a11y.atspi.Registry")));
        QDBusMessage listens = QDBusMessage::createSignal(QStringLiteral("/org/a11y/atspi/registry"),
                                                          QStringLiteral("org.a11y.atspi.Registry"),
                                                          QStringLiteral("EventListenerRegistered"));
        listens << reader_.baseService() << QStringLiteral("object:");
        QVERIFY(reader_.send(listens));
        QTest::qWait(20);
    }

    void cleanupTestCase() {
        registryThread_.quit();
        registryThread_.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
        QAccessible::installUpdateHandler(nullptr);
        bridge_.reset();
        daemon_.terminate();
        daemon_.waitForFinished();
    }

    // The objects of each kind of window the kit makes (a window of Qt's boxes and the kit's
    // controls with a menu bar, a prompt, a popup menu, Qt's file dialog, Help), walked from the
    // application down as an inspector does, each method of each asked amiss; then every method of
    // every interface sent to each, whatever it says it has (a row of a list asked a table's calls
    // took the program down).
    void everyCallAnswered() {
        TnWindow main;
        fillWithEveryKind(&main);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TnConfirmDialog prompt(QStringLiteral("Rename"), QStringLiteral("The sheet's new name:"),
                               QStringLiteral("Rename"), QStringLiteral("Cancel"), false, true, &main);
        prompt.addField(QStringLiteral("A1"), QStringLiteral("Name"));
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QMenu menu(&main);
        menu.addAction(QStringLiteral("Rename"));
        menu.popup(main.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // A picker on a folder of its own, a file in it.
        const QString folder = dir_.filePath(QStringLiteral("picked"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/Quarry backup.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QFileDialog picker(nullptr, QStringLiteral("Back Up Everything"), folder);
        picker.setOption(QFileDialog::DontUseNativeDialog);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QVERIFY(showHelp());

        QString failure;
        QMap<QString, Described> seen;
        const bool answered = walk(kRoot, 40, failure, seen) && askEverything(seen, failure);
        TnHelpWindow::window()->close();
        QVERIFY2(answered, qPrintable(failure));
        QVERIFY2(seen.size() > 40, qPrintable(QString::number(seen.size())));
        // And runs on.
        QCOMPARE(call(kRoot, kAccessible, QStringLiteral("GetChildren"), {}).type(), QDBusMessage::ReplyMessage);
    }

    // Offsets out of range, on each kind of box: brought within its text, and the program runs on.
    void offsetsOutOfRangeKeptWithin_data() {
        QTest::addColumn<QString>("box");
        for (const char* box : {"line", "plain", "rich"}) QTest::newRow(box) << QString(box);
    }
    void offsetsOutOfRangeKeptWithin() {
        QFETCH(QString, box);
        QWidget main;
        auto* col = new QVBoxLayout(&main);
        auto* line = new QLineEdit(QStringLiteral("Gate"));
        auto* plain = new QPlainTextEdit(QStringLiteral("Gate"));
        auto* rich = new QTextEdit;
        rich->setPlainText(QStringLiteral("Gate"));
        for (QWidget* w : QList<QWidget*>{line, plain, rich}) col->addWidget(w);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget* target = line;
        if (box == "plain") target = plain;
        if (box == "rich") target = rich;
        const auto held = [&] {
            return box == "line" ? line->text() : box == "plain" ? plain->toPlainText() : rich->toPlainText();
        };
        QCOMPARE(ask(target, kEditable, QStringLiteral("InsertText"), {-1, QStringLiteral("ins"), 1073741824}),
                 QStringLiteral("true"));
        QCOMPARE(held(), QStringLiteral("insGate"));
        QCOMPARE(ask(target, kEditable, QStringLiteral("InsertText"), {1073741824, QStringLiteral("!"), -1}),
                 QStringLiteral("true"));
        QCOMPARE(held(), QStringLiteral("insGate!"));
        QCOMPARE(ask(target, kEditable, QStringLiteral("DeleteText"), {5, 1073741824}), QStringLiteral("true"));
        QCOMPARE(held(), QStringLiteral("insGa"));
        QCOMPARE(ask(target, kEditable, QStringLiteral("DeleteText"), {-7, 3}), QStringLiteral("true"));
        QCOMPARE(held(), QStringLiteral("Ga"));
        // A range's extents are measured within the text, whatever range is asked (Qt's bridge
        // measured every offset of it: seconds for this one, minutes for the whole range of a number).
        QElapsedTimer took;
        took.start();
        const QDBusMessage extents = call(pathOf(target), QStringLiteral("org.a11y.atspi.Text"),
                                          QStringLiteral("GetRangeExtents"), {-100000000, 100000000, 0u});
        QCOMPARE(extents.type(), QDBusMessage::ReplyMessage);
        QVERIFY2(took.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
    }

    // Each way a reader changes a text or a value, on a box that takes it, a read-only one and one
    // a question blocks.
    void refusedChangesAnsweredNotMade_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("state");
        for (const char* state : {"free", "read-only", "blocked"}) {
            const QByteArray s(state);
            QTest::newRow("line box, set contents, " + s) << "line" << "SetTextContents" << QString(state);
            QTest::newRow("line box, insert, " + s) << "line" << "InsertText" << QString(state);
            QTest::newRow("line box, delete, " + s) << "line" << "DeleteText" << QString(state);
            QTest::newRow("notes, set contents, " + s) << "notes" << "SetTextContents" << QString(state);
            QTest::newRow("notes, insert, " + s) << "notes" << "InsertText" << QString(state);
            QTest::newRow("spin box, value set, " + s) << "count" << "CurrentValue" << QString(state);
            QTest::newRow("spin box, value method, " + s) << "count" << "SetCurrentValue" << QString(state);
        }
    }
    void refusedChangesAnsweredNotMade() {
        QFETCH(QString, box);
        QFETCH(QString, change);
        QFETCH(QString, state);
        QWidget main;
        auto* col = new QVBoxLayout(&main);
        auto* line = new QLineEdit(QStringLiteral("Dana Cole"));
        auto* notes = new QPlainTextEdit(QStringLiteral("Gate code 1234"));
        auto* count = new QSpinBox;
        count->setValue(3);
        for (QWidget* w : QList<QWidget*>{line, notes, count}) col->addWidget(w);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const auto held = [&] {
            return box == "line" ? line->text() : box == "notes" ? notes->toPlainText() : QString::number(count->value());
        };
        const QString before = held();
        if (state == "read-only") {
            line->setReadOnly(true);
            notes->setReadOnly(true);
            count->setReadOnly(true);
        }
        QDialog question(&main);
        question.setWindowModality(Qt::ApplicationModal);
        if (state == "blocked") {
            question.show();
            QVERIFY(QTest::qWaitForWindowExposed(&question));
        }
        QWidget* target = count;
        if (box == "line") target = line;
        if (box == "notes") target = notes;
        // What the reader hears of a value.
        heard_.clear();
        QVERIFY(reader_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                QStringLiteral("PropertyChange"), this, SLOT(hear(QDBusMessage))));
        QString answer;
        if (change == "SetTextContents")
            answer = ask(target, kEditable, change, {QStringLiteral("Ann Bell")});
        else if (change == "InsertText")
            answer = ask(target, kEditable, change, {0, QStringLiteral("Dr "), 3});
        else if (change == "DeleteText")
            answer = ask(target, kEditable, change, {0, 5});
        else if (change == "SetCurrentValue")
            answer = ask(target, QStringLiteral("org.a11y.atspi.Value"), change, {7.0});
        else
            answer = ask(target, kProperties, QStringLiteral("Set"),
                         {QStringLiteral("org.a11y.atspi.Value"), change, QVariant::fromValue(QDBusVariant(7.0))});
        // A text change says whether it was made; a value set is answered with nothing, made or
        // not (a reader's library takes no error there), and the value is then told as it is.
        const bool made = state == "free";
        const bool text = box != "count";
        QCOMPARE(answer, text ? QVariant(made).toString() : QStringLiteral("done"));
        QCOMPARE(held() != before, made);
        // A refused set: the reader hears that the value is what it is, and reads the one kept.
        if (!text && !made) {
            const auto told = [&] {
                for (const QDBusMessage& m : std::as_const(heard_))
                    if (m.path() == pathOf(count) && m.arguments().value(0) == QStringLiteral("accessible-value"))
                        return true;
                return false;
            };
            QTRY_VERIFY(told());
            const QDBusMessage kept = call(pathOf(count), kProperties, QStringLiteral("Get"),
                                           {QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue")});
            QCOMPARE(kept.arguments().value(0).value<QDBusVariant>().variant().toDouble(), 3.0);
        }
        reader_.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                           QStringLiteral("PropertyChange"), this, SLOT(hear(QDBusMessage)));
    }

    // A list that counts a row it has no cell for (Qt's file dialog gone on into an empty folder
    // says one row of four columns): each call whose cell the bridge reads is answered with the
    // bus's error, and the program runs on.
    void aRowWithoutACellIsAnswered() {
        const QString folder = dir_.filePath(QStringLiteral("listed"));
        const QString empty = folder + QStringLiteral("/empty");
        QVERIFY(QDir().mkpath(empty));
        QFile file(folder + QStringLiteral("/logo.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QFileDialog picker(nullptr, QStringLiteral("Set Company Logo for Printouts"), folder);
        picker.setOption(QFileDialog::DontUseNativeDialog);
        picker.setViewMode(QFileDialog::List);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        auto* name = picker.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = picker.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QVERIFY(name && list);
        QTest::keyClicks(name, empty + QStringLiteral("/"));
        QTest::keyClick(name, Qt::Key_Return);
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(list)->tableInterface();
        QTRY_VERIFY(table->rowCount() > 0 && !table->cellAt(0, 0));
        const QString table_ = QStringLiteral("org.a11y.atspi.Table");
        const QVariantList cell{0, 0}, one{0};
        for (const auto& [member, args] : {std::pair{QStringLiteral("IsSelected"), cell},
                                          {QStringLiteral("GetRowExtentAt"), cell},
                                          {QStringLiteral("GetColumnExtentAt"), cell},
                                          {QStringLiteral("GetRowHeader"), one},
                                          {QStringLiteral("GetRowColumnExtentsAtIndex"), one}})
            QCOMPARE(ask(list, table_, member, args), kInvalidArgs);
        QCOMPARE(call(pathOf(list), table_, QStringLiteral("GetSelectedRows"), {}).type(), QDBusMessage::ReplyMessage);
    }

    // Every kind of object of every kind of window, its path kept, its control then gone: a window
    // closed, a question closed, a menu closed, a list's rows made anew, Help's page replaced, and
    // each widget as its window's teardown asks for it. Every method of every interface the bridge
    // serves, and every property's Get, Set and GetAll, on each kept path: each is answered (the
    // bus's error for an object not there), and the program runs on.
    void goneObjectsAnswered() {
        auto* main = new TnWindow;
        QListWidget* list = fillWithEveryKind(main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        auto* question = new TnConfirmDialog(QStringLiteral("Delete the sheet?"), QStringLiteral("A1 goes."),
                                             QStringLiteral("Delete"), QStringLiteral("Cancel"), true, false, main);
        question->addField(QStringLiteral("A1"), QStringLiteral("Name"));
        question->show();
        QVERIFY(QTest::qWaitForWindowExposed(question));
        auto* menu = new QMenu;
        menu->addAction(QStringLiteral("Rename"));
        menu->addAction(QStringLiteral("Delete"));
        menu->popup(main->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QVERIFY(showHelp());

        // Every object a reader reaches, and what the bridge serves on them.
        QStringList kept;
        for (QWidget* top : QList<QWidget*>{main, question, menu, TnHelpWindow::view()})
            pathsUnder(QAccessible::queryAccessibleInterface(top), kept);
        QMap<QString, QStringList> methods, properties;  // each interface: "Member:signature"; its properties
        for (const QString& path : std::as_const(kept)) {
            const QString xml = introspection(path);
            const Described d = describe(xml);
            for (auto it = d.cbegin(); it != d.cend(); ++it)
                for (const auto& [member, takes] : it.value())
                    if (!methods[it.key()].contains(member + QLatin1Char(':') + takes))
                        methods[it.key()] << member + QLatin1Char(':') + takes;
            const QMap<QString, QStringList> p = propertiesOf(xml);
            for (auto it = p.cbegin(); it != p.cend(); ++it)
                for (const QString& name : it.value())
                    if (!properties[it.key()].contains(name)) properties[it.key()] << name;
        }
        for (const char* i : {"org.a11y.atspi.Text", "org.a11y.atspi.EditableText", "org.a11y.atspi.Value",
                              "org.a11y.atspi.Table", "org.a11y.atspi.Action", "org.a11y.atspi.Component"})
            QVERIFY2(methods.contains(QLatin1String(i)), i);
        methods.remove(QStringLiteral("org.freedesktop.DBus.Peer"));  // the bus's library answers these

        // The controls go, each as the program lets them go.
        for (QWidget* top : QList<QWidget*>{main, question, menu, TnHelpWindow::view()})
            keepTeardownPaths(top, kept);
        list->clear();
        list->addItems({QStringLiteral("Cy")});
        menu->hide();
        delete menu;
        delete question;
        TnHelpWindow::show(QStringLiteral("keys"));  // a new view in place of the old
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(kept.size() > 60);

        int calls = 0;
        for (const QString& path : std::as_const(kept)) {
            const auto answered = [&](const QString& interface, const QString& member, const QVariantList& args) {
                ++calls;
                const QDBusMessage r = call(path, interface, member, args);
                if (r.errorName() != QLatin1String("no answer")) return true;
                qWarning("%s: %s.%s: no answer", qPrintable(path), qPrintable(interface), qPrintable(member));
                return false;
            };
            QVERIFY(answered(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"), {}));
            for (auto it = methods.cbegin(); it != methods.cend(); ++it)
                for (const QString& m : it.value())
                    QVERIFY(answered(it.key(), m.section(QLatin1Char(':'), 0, 0),
                                     arguments(m.section(QLatin1Char(':'), 1), Args::Fit)));
            for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
                QVERIFY(answered(kProperties, QStringLiteral("GetAll"), {it.key()}));
                for (const QString& name : it.value()) {
                    QVERIFY(answered(kProperties, QStringLiteral("Get"), {it.key(), name}));
                    QVERIFY(answered(kProperties, QStringLiteral("Set"),
                                     {it.key(), name, QVariant::fromValue(QDBusVariant(1))}));
                }
            }
        }
        QVERIFY2(calls > 5000, qPrintable(QString::number(calls)));
        // And runs on.
        QCOMPARE(call(kRoot, kAccessible, QStringLiteral("GetChildren"), {}).type(), QDBusMessage::ReplyMessage);
        TnHelpWindow::window()->close();
    }

    // Every text object read by every boundary (a character, a word's start and end, a sentence's,
    // a line's) at every offset, before, at and after: each read answered at once, at an offset in
    // the text with the part holding it, at the end with the last part, outside with nothing.
    void textReadsAnswerAtOnce() {
        const auto watch = watchingText();
        TnWindow main;
        auto* col = new QVBoxLayout(&main);
        auto* line = new QLineEdit(QStringLiteral("Smith Hall"));
        auto* plain = new QPlainTextEdit(QStringLiteral("Gate code 1234. Bring ladders.\nCall Ann first."));
        auto* rich = new QTextEdit;
        rich->setHtml(QStringLiteral("<p>Bring <b>ladders</b>. Then paint.</p><p>Call Bo.</p>"));
        auto* choice = new TnSegment({{0, QStringLiteral("Commercial")}, {1, QStringLiteral("Two homes")}}, 1);
        auto* label = new QLabel(QStringLiteral("Saved to the backups folder. Open it?"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* list = new QListWidget;
        list->addItems({QStringLiteral("Smith Hall"), QStringLiteral("Oak Lane")});
        auto* count = new QSpinBox;
        count->setRange(0, 100000);
        count->setValue(1234);
        for (QWidget* w : QList<QWidget*>{line, plain, rich, choice, label, list, count}) col->addWidget(w);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        QStringList paths{pathOf(line), pathOf(plain), pathOf(rich), pathOf(choice), pathOf(label), pathOf(count)};
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
        for (int k = 0; k < rows->childCount(); ++k) paths << pathOf(rows->child(k));
        const QString kText = QStringLiteral("org.a11y.atspi.Text");
        int objects = 0;
        for (const QString& path : std::as_const(paths)) {
            const Described d = describe(introspection(path));
            if (!d.contains(kText)) continue;
            ++objects;
            const QString all = call(path, kText, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString();
            const int n = int(all.size());
            QVERIFY2(n > 0, qPrintable(path));
            for (uint kind = 0; kind <= 6; ++kind) {
                for (const int offset : {0, n / 2, n, n + 1, -1, std::numeric_limits<int>::max()}) {
                    for (const char* member : {"GetTextBeforeOffset", "GetTextAtOffset", "GetTextAfterOffset"}) {
                        QElapsedTimer took;
                        took.start();
                        const QDBusMessage r = call(path, kText, QLatin1String(member), {offset, kind});
                        const QString what = QStringLiteral("%1 \"%2\" %3(%4, kind %5)")
                                                 .arg(path, all.left(20), QLatin1String(member))
                                                 .arg(offset)
                                                 .arg(kind);
                        QVERIFY2(r.type() == QDBusMessage::ReplyMessage, qPrintable(what + QStringLiteral(": ") + r.errorName()));
                        QVERIFY2(took.elapsed() <= 100, qPrintable(what + QStringLiteral(": %1 ms").arg(took.elapsed())));
                        const QString part = r.arguments().value(0).toString();
                        const int start = r.arguments().value(1).toInt(), end = r.arguments().value(2).toInt();
                        if (!part.isEmpty())
                            QVERIFY2(start >= 0 && end <= n && part == all.mid(start, end - start), qPrintable(what));
                        if (QLatin1String(member) != QLatin1String("GetTextAtOffset")) continue;
                        if (offset < 0 || offset > n) {
                            QVERIFY2(part.isEmpty() && start == end, qPrintable(what + QStringLiteral(": ") + part));
                        } else if (offset == n) {
                            QVERIFY2(!part.isEmpty() && end == n, qPrintable(what + QStringLiteral(": ") + part));
                        } else {
                            QVERIFY2(!part.isEmpty() && start <= offset && offset <= end,
                                     qPrintable(what + QStringLiteral(": ") + part));
                            if (kind == 0) QCOMPARE(part, all.mid(offset, 1));
                        }
                    }
                }
            }
            // The word at the end of a box is its last word.
            if (path == pathOf(line)) {
                const QDBusMessage r = call(path, kText, QStringLiteral("GetTextAtOffset"), {n, 1u});
                QCOMPARE(r.arguments().value(0).toString(), QStringLiteral("Hall"));
            }
        }
        QVERIFY2(objects >= 5, qPrintable(QString::number(objects)));
        QVERIFY2(outsideTheText().isEmpty(), qPrintable(outsideTheText().join(QLatin1Char('\n'))));
    }

    // Every number of every Text and EditableText call (an offset, a length, a selection's index, a
    // boundary's or a place's kind) at 0, -1, the lowest and highest 32-bit numbers and the highest
    // unsigned one, on every text object of every kind of window: a main window's boxes, a prompt,
    // a notice, Qt's own file dialog, Help. Each call answered within a second; the program runs on.
    void textNumbersBroughtWithin() {
        const auto watch = watchingText();
        TnWindow main;
        auto* col = new QVBoxLayout(&main);
        auto* readOnly = new QLineEdit(QStringLiteral("Locked"));
        readOnly->setReadOnly(true);
        for (QWidget* w : QList<QWidget*>{new QLineEdit(QStringLiteral("Smith Hall")),
                                          new QPlainTextEdit(QStringLiteral("Gate code 1234.\nBring ladders.")),
                                          new QTextEdit(QStringLiteral("Bring <b>ladders</b>")), readOnly, new QSpinBox,
                                          new TnSegment({{0, QStringLiteral("Day")}, {1, QStringLiteral("Week")}}, 0),
                                          new QLabel(QStringLiteral("Due Friday"))})
            col->addWidget(w);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TnConfirmDialog prompt(QStringLiteral("Rename"), QStringLiteral("The sheet's new name:"),
                               QStringLiteral("Rename"), QStringLiteral("Cancel"), false, true);
        prompt.addField(QStringLiteral("A1"), QStringLiteral("Name"));
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        // A notice, as the program tells where a backup went.
        TnConfirmDialog notice(QStringLiteral("Backup saved"), dir_.filePath(QStringLiteral("Quarry backup.zip")),
                               QStringLiteral("OK"), QString(), false, true);
        notice.setSymbol(QStringLiteral("info.circle.fill"));
        notice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        QFileDialog picker(nullptr, QStringLiteral("Back Up Everything"), dir_.path());
        picker.setOption(QFileDialog::DontUseNativeDialog);
        picker.setAcceptMode(QFileDialog::AcceptSave);
        picker.selectFile(QStringLiteral("Quarry backup.zip"));
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QVERIFY(showHelp());

        const QString kText = QStringLiteral("org.a11y.atspi.Text");
        const QStringList texts = objectsWith({kText, kEditable});
        // Each kind of window has its text objects.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(prompt.findChild<QLineEdit*>());
        QVERIFY(texts.contains(pathOf(field)));
        bool inPicker = false;
        for (QLineEdit* e : picker.findChildren<QLineEdit*>())
            inPicker = inPicker || texts.contains(pathOf(e));
        QVERIFY(inPicker);
        QVERIFY2(texts.size() >= 8, qPrintable(QString::number(texts.size())));

        const QList<qint64> numbers{0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                    qint64(std::numeric_limits<uint>::max())};
        int calls = 0;
        for (const QString& path : texts) {
            const Described d = describe(introspection(path));
            // Text objects of notices and labels are asked EditableText's calls too, as a hostile
            // caller asks them whatever an object says it has.
            for (const QString& interface : {kText, kEditable}) {
                QList<QPair<QString, QString>> members = d.value(interface);
                if (members.isEmpty() && interface == kEditable)
                    members = {{QStringLiteral("InsertText"), QStringLiteral("isi")},
                               {QStringLiteral("DeleteText"), QStringLiteral("ii")},
                               {QStringLiteral("CutText"), QStringLiteral("ii")},
                               {QStringLiteral("PasteText"), QStringLiteral("i")}};
                for (const auto& [member, takes] : std::as_const(members)) {
                    for (int k = 0; k < takes.size(); ++k) {
                        if (takes[k] != QLatin1Char('i') && takes[k] != QLatin1Char('u')) continue;
                        for (const qint64 n : numbers) {
                            QVariantList args = arguments(takes, Args::Fit);
                            args[k] = takes[k] == QLatin1Char('i') ? QVariant(int(n)) : QVariant(uint(n));
                            QElapsedTimer took;
                            took.start();
                            const QDBusMessage r = call(path, interface, member, args);
                            ++calls;
                            const QString what = QStringLiteral("%1 %2(%3 at %4)").arg(path, member).arg(n).arg(k);
                            QVERIFY2(r.errorName() != QLatin1String("no answer"), qPrintable(what));
                            QVERIFY2(took.elapsed() <= 1000, qPrintable(what + QStringLiteral(": %1 ms").arg(took.elapsed())));
                        }
                    }
                }
            }
        }
        QVERIFY2(calls > 500, qPrintable(QString::number(calls)));
        // No number outside the text reached Qt's text code.
        QVERIFY2(outsideTheText().isEmpty(), qPrintable(outsideTheText().mid(0, 5).join(QLatin1Char('\n'))));
        QCOMPARE(call(kRoot, kAccessible, QStringLiteral("GetChildren"), {}).type(), QDBusMessage::ReplyMessage);
        TnHelpWindow::window()->close();

        // The same objects once their windows are closed: a point or extents within a window they
        // no longer have is answered, never measured.
        prompt.close();
        notice.close();
        picker.close();
        main.close();
        QCoreApplication::processEvents();
        for (const QString& path : texts)
            for (uint coords : {0u, 1u, 2u}) {
                for (const auto& [member, args] : QList<QPair<QString, QVariantList>>{
                         {QStringLiteral("GetOffsetAtPoint"), {0, 0, coords}},
                         {QStringLiteral("GetCharacterExtents"), {0, coords}},
                         {QStringLiteral("GetRangeExtents"), {0, 1, coords}}}) {
                    const QDBusMessage r = call(path, kText, member, args);
                    QVERIFY2(r.errorName() != QLatin1String("no answer"), qPrintable(path + u' ' + member));
                }
            }
        QCOMPARE(call(kRoot, kAccessible, QStringLiteral("GetChildren"), {}).type(), QDBusMessage::ReplyMessage);
    }
};

QTEST_MAIN(TstAccessBus)
#include "tst_accessbus.moc"
