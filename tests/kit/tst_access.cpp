// What a screen reader is told about the kit's painted controls: buttons named by the text they
// show whatever order name and tooltip are given in, a segmented choice as a list with its value,
// and a prompt's field named by its question.
#include "kit/tnaccess.h"
#include "kit/tnconfirm.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
QString text(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(t) : QStringLiteral("<no interface>");
}

// A button of its own painting, like the rail's: its face shows a title it keeps itself.
class FaceButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};
}  // namespace

class TstAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TnUI::shared().applyPalette(); }

    // The name is what the button shows and the tooltip its description, in either order of
    // setting them; a symbol-only button is named by its tooltip, a name given to it wins.
    void buttonsNamedByWhatTheyShow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("tipFirst");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        for (bool tipFirst : {true, false}) {
            const QByteArray order = tipFirst ? " (tooltip first)" : " (name first)";
            QTest::newRow("own painting, named" + order) << "face" << tipFirst << "Pay Apps (AIA)" << "Progress billing.";
            QTest::newRow("capsule with text" + order) << "chrome" << tipFirst << "Team & Roles" << "Who may do what.";
            QTest::newRow("Qt tool button, named" + order) << "tool" << tipFirst << "Delete line 3" << "Delete line";
        }
        QTest::newRow("symbol-only capsule") << "symbol" << true << "Undo the last markup" << "";
        QTest::newRow("symbol-only tool button") << "bare tool" << true << "Clear date" << "Clear date";
    }
    void buttonsNamedByWhatTheyShow() {
        QFETCH(QString, kind);
        QFETCH(bool, tipFirst);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QWidget host;
        auto* box = new QVBoxLayout(&host);
        QAbstractButton* b = nullptr;
        const QString tip = description.isEmpty() ? name : description;  // a symbol-only button's tooltip names it
        if (kind == "face") b = new FaceButton(&host);
        if (kind == "chrome") b = new TnChromeButton(name, false, false, &host);
        if (kind == "symbol") b = new TnChromeButton(QStringLiteral("arrow.uturn.backward"), {}, false, true, &host);
        if (kind == "tool" || kind == "bare tool") b = new QToolButton(&host);
        box->addWidget(b);
        const bool named = kind == "face" || kind == "tool";
        if (tipFirst) b->setToolTip(tip);
        if (named) b->setAccessibleName(name);
        if (!tipFirst) b->setToolTip(tip);
        host.show();  // polished, as on a screen
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(text(b, QAccessible::Name), name);
        QCOMPARE(text(b, QAccessible::Description), description);
    }

    // A segmented choice reads as the choice boxes do: a combo box whose text is the chosen item,
    // its items in a list inside it with the chosen one selected, after a click or an arrow key as
    // after the program sets it.
    void segmentReadsAsAChoiceWithItsValue() {
        TnSegment seg({{1, "Pan"}, {2, "Pen"}, {3, "Box"}}, 2);
        seg.setAccessibleName("Markup tool");
        seg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&seg));
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&seg);
        QCOMPARE(i->role(), QAccessible::ComboBox);
        QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Markup tool"));
        QCOMPARE(i->childCount(), 1);
        QAccessibleInterface* list = i->child(0);
        QCOMPARE(list->role(), QAccessible::List);
        QStringList names;
        for (int k = 0; k < list->childCount(); ++k) names << list->child(k)->text(QAccessible::Name);
        QCOMPARE(names, (QStringList{"Pan", "Pen", "Box"}));
        auto chosen = [&] {
            QStringList on;
            for (int k = 0; k < list->childCount(); ++k)
                if (list->child(k)->state().selected) on << list->child(k)->text(QAccessible::Name);
            QAccessibleTextInterface* t = i->textInterface();
            return on.join(",") + " = " + (t ? t->text(0, t->characterCount()) : QStringLiteral("no text"));
        };
        QCOMPARE(chosen(), QStringLiteral("Pen = Pen"));
        seg.setFocus();
        QTest::keyClick(&seg, Qt::Key_Right);
        QCOMPARE(chosen(), QStringLiteral("Box = Box"));
        seg.setSelection(1);
        QCOMPARE(chosen(), QStringLiteral("Pan = Pan"));
    }

    // A switch reads as a check box, on or off, so that "off" is heard as a state; a painted
    // button that is checked in a group (a finish's swatch, a status) stays a button.
    void switchReadsAsACheckBox() {
        TnSwitch sw(QStringLiteral("No"));
        sw.setAccessibleName(QStringLiteral("Cost impact?"));
        FaceButton swatch;
        swatch.setCheckable(true);
        swatch.setAccessibleName(QStringLiteral("Theme: Rose Gold"));
        QAccessibleInterface* s = QAccessible::queryAccessibleInterface(&sw);
        QAccessibleInterface* b = QAccessible::queryAccessibleInterface(&swatch);
        QCOMPARE(s->role(), QAccessible::CheckBox);
        QCOMPARE(s->text(QAccessible::Name), QStringLiteral("Cost impact?"));
        QVERIFY(s->state().checkable);
        QVERIFY(!s->state().checked);
        sw.setOn(true);
        QVERIFY(s->state().checked);
        QCOMPARE(b->role(), QAccessible::PushButton);
        QVERIFY(b->state().checkable);
    }

    // Pressed by a screen reader, a painted button answers at once and is clicked after, as Qt's
    // own buttons are: what the click opens (a save panel, a print dialog) keeps nobody waiting.
    void pressAnswersFirst() {
        TnChromeButton b(QStringLiteral("PDF"));
        int clicks = 0;
        connect(&b, &QAbstractButton::clicked, &b, [&clicks] { ++clicks; });
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&b);
        i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicks, 0);
        QTRY_COMPARE(clicks, 1);
    }

    // The field of a prompt is named by the question and described by the words under it.
    void promptFieldIsNamed() {
        TnConfirmDialog box(QStringLiteral("Markup note"), QStringLiteral("The text shown on the sheet."),
                            QStringLiteral("Add"), QStringLiteral("Cancel"), false, true);
        QLineEdit* field = box.addField({}, QStringLiteral("Note"));
        QCOMPARE(text(field, QAccessible::Name), QStringLiteral("Markup note"));
        QCOMPARE(text(field, QAccessible::Description), QStringLiteral("The text shown on the sheet."));
    }

    // A control scrolled out of its scroll area is reported as not showing, the kit's own and Qt's
    // alike; Qt's keep all else they say (a text box its text and caret).
    void scrolledAwayIsNotShowing_data() {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"capsule", "line edit", "tool button", "label"}) QTest::newRow(k) << QString(k);
    }
    void scrolledAwayIsNotShowing() {
        QFETCH(QString, kind);
        QScrollArea area;
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        auto make = [&kind](const QString& text) -> QWidget* {
            if (kind == "line edit") return new QLineEdit(text);
            if (kind == "tool button") {
                auto* b = new QToolButton;
                b->setToolTip(text);
                return b;
            }
            if (kind == "label") return new QLabel(text);
            return new TnChromeButton(text);
        };
        QWidget* first = make(QStringLiteral("First"));
        QWidget* last = make(QStringLiteral("Last"));
        col->addWidget(first);
        col->addSpacing(2000);
        col->addWidget(last);
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto offscreen = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state().offscreen; };
        QVERIFY(!offscreen(first));
        QVERIFY(offscreen(last));
        area.ensureWidgetVisible(last);
        QVERIFY(offscreen(first));
        QVERIFY(!offscreen(last));
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(last);
        QCOMPARE(i->object(), last);
        QCOMPARE(i->parent()->object(), content);
        QVERIFY(i->parent()->indexOfChild(i) >= 0);
        if (kind == "line edit") {
            QCOMPARE(i->role(), QAccessible::EditableText);
            QVERIFY(i->textInterface());
            QCOMPARE(i->textInterface()->text(0, 4), QStringLiteral("Last"));
            QVERIFY(i->editableTextInterface());
        } else {
            QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Last"));
        }
        // Gone with its widget, with nothing left behind.
        const QAccessible::Id id = QAccessible::uniqueId(i);
        delete last;
        QVERIFY(!QAccessible::accessibleInterface(id));
    }
};

QTEST_MAIN(TstAccess)
#include "tst_access.moc"
