// What a screen reader on the accessibility bus is answered when it changes a box's text or value,
// through Qt's own bridge to the bus, on a bus of the test's own (as the one a screen reader's
// arrival starts): a change made is answered as made; one refused, because a question blocks the
// box's window or the box is read-only, is answered as not made, and the box keeps what it held.
#include "kit/tnaccess.h"
#include "kit/tnui.h"
#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <QtTest>
#include <memory>

namespace {
const QString kEditable = QStringLiteral("org.a11y.atspi.EditableText");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
}  // namespace

class TstAccessBus : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QProcess daemon_;
    QDBusConnection reader_{QString()};
    std::unique_ptr<QSpiAccessibleBridge> bridge_;

    // A call of the reader to the object of `w`, and what it was answered: a reply's value ("done"
    // for one without), else the error's name.
    QString ask(QWidget* w, const QString& interface, const QString& member, const QVariantList& args) {
        const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(w));
        const QString app = QDBusConnection(QStringLiteral("a11y")).baseService();
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1").arg(id);
        QDBusMessage m = QDBusMessage::createMethodCall(app, path, interface, member);
        m.setArguments(args);
        QDBusPendingCall call = reader_.asyncCall(m, 5000);
        if (!QTest::qWaitFor([&call] { return call.isFinished(); }, 6000)) return QStringLiteral("no answer");
        const QDBusMessage r = call.reply();
        if (r.type() == QDBusMessage::ErrorMessage) return r.errorName();
        return r.arguments().isEmpty() ? QStringLiteral("done") : r.arguments().first().toString();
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
        QVERIFY(QDBusConnection(QStringLiteral("a11y")).isConnected());
        reader_ = QDBusConnection::connectToBus(address, QStringLiteral("reader"));
        QVERIFY(reader_.isConnected());
        QTest::qWait(20);
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
        bridge_.reset();
        daemon_.terminate();
        daemon_.waitForFinished();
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
            QTest::newRow("spin box, value, " + s) << "count" << "CurrentValue" << QString(state);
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
        QString answer;
        if (change == "SetTextContents")
            answer = ask(target, kEditable, change, {QStringLiteral("Ann Bell")});
        else if (change == "InsertText")
            answer = ask(target, kEditable, change, {0, QStringLiteral("Dr "), 3});
        else if (change == "DeleteText")
            answer = ask(target, kEditable, change, {0, 5});
        else
            answer = ask(target, kProperties, QStringLiteral("Set"),
                         {QStringLiteral("org.a11y.atspi.Value"), change, QVariant::fromValue(QDBusVariant(7.0))});
        // A value set is answered with nothing, or an error when it is not made.
        const bool made = state == "free";
        const QString said = change != "CurrentValue" ? QVariant(made).toString()
                             : made                   ? QStringLiteral("done")
                                                      : QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
        QCOMPARE(answer, said);
        QCOMPARE(held() != before, made);
    }
};

QTEST_MAIN(TstAccessBus)
#include "tst_accessbus.moc"
