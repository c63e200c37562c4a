// What a screen reader is told about the kit's painted controls: buttons named by the text they
// show whatever order name and tooltip are given in, a segmented choice as a list with its value,
// and a prompt's field named by its question.
#include "kit/tnaccess.h"
#include "kit/tnconfirm.h"
#include "kit/tncontrols.h"
#include "kit/tnkeylist.h"
#include "kit/tnui.h"
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QSpinBox>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest>

namespace {
QString text(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(t) : QStringLiteral("<no interface>");
}

// What a reader was told of showings, in order: each object's role and name as it was told.
QList<QPair<QAccessible::Role, QString>>& heard() {
    static QList<QPair<QAccessible::Role, QString>> h;
    return h;
}

// A choice drawn by hand, read as a combo box: its items in a menu, opened on a press.
class Pick : public QWidget, public TnAccessible {
public:
    QAccessible::Role accessibleRole() const override { return QAccessible::ComboBox; }
    QString accessibleValue() const override { return items_.value(1); }
    int accessibleItemCount() const override { return int(items_.size()); }
    QString accessibleItemName(int i) const override { return items_.value(i); }
    bool accessibleItemChosen(int i) const override { return i == 1; }
    void accessibleOpen() override { ++opened; }
    int opened = 0;

private:
    QStringList items_{QStringLiteral("Pan"), QStringLiteral("Pen")};
};

// A layout that asks a screen reader's question of an item of its widget while the widget goes:
// a widget's layout is deleted after the widget's own destructor has run, while what points to the
// widget still holds.
class AsksWhileGoing : public QHBoxLayout {
public:
    AsksWhileGoing(QWidget* w, QAccessible::Id item) : QHBoxLayout(w), item_(item) {}
    ~AsksWhileGoing() override {
        QAccessibleInterface* i = QAccessible::accessibleInterface(item_);
        answered = i ? QString::number(i->state().invalid) + i->text(QAccessible::Name) + QString::number(i->rect().width()) +
                           QString::number(i->role())
                     : QStringLiteral("gone");
    }
    static inline QString answered;

private:
    QAccessible::Id item_;
};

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
    // button that is checked stays a button, unless it is lit as the one chosen of its row (a
    // finish's swatch, a change order's status): then it is a radio button, heard selected as it
    // is pressed.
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

        FaceButton status;
        status.setCheckable(true);
        status.setAccessibleName(QStringLiteral("Approved"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&status)->role(), QAccessible::PushButton);
        TnAccess::readAsOneOfRow(&status);
        QAccessibleInterface* r = QAccessible::queryAccessibleInterface(&status);
        QCOMPARE(r->role(), QAccessible::RadioButton);
        QCOMPARE(r->text(QAccessible::Name), QStringLiteral("Approved"));
        QVERIFY(!r->state().checked);
        status.setChecked(true);
        QVERIFY(r->state().checked);
    }

    // A message shown when a value is refused or a status changes is told to a reader as it
    // appears: the showing of a notification that says its words, as a reader speaks it. New words
    // on the message while it is shown are told again; the same words are not; shown again after
    // it was hidden, it is told again.
    void messagesAreToldAsTheyAppear() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
            if (e->type() != QAccessible::ObjectShow || !e->accessibleInterface()) return;
            QAccessibleInterface* i = e->accessibleInterface();
            heard().append({i->role(), i->text(QAccessible::Name)});
        });
        heard().clear();
        const auto stop = qScopeGuard([] {
            QAccessible::installUpdateHandler(nullptr);
            QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        });
        const auto notices = [] {
            QStringList out;
            for (const auto& [role, name] : std::as_const(heard()))
                if (role == QAccessible::Notification) out << name;
            return out;
        };
        QWidget host;
        auto* box = new QVBoxLayout(&host);
        auto* field = new QLineEdit(&host);
        auto* message = new QLabel(&host);
        box->addWidget(field);
        box->addWidget(message);
        message->hide();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(notices(), QStringList());

        const QString refused = QStringLiteral("Not a valid amount. Use a form like 1,234.56 or (5.00). Kept $0.00.");
        message->setText(QStringLiteral("<b>!</b> ") + refused.toHtmlEscaped());
        TnAccess::readAsNotice(message, refused);
        QCOMPARE(notices(), QStringList());  // not shown yet
        message->show();
        QCOMPARE(notices(), QStringList{refused});
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(message);
        QCOMPARE(i->role(), QAccessible::Notification);
        QCOMPARE(i->text(QAccessible::Name), refused);

        const QString locked = QStringLiteral("This application is approved and locked.");
        TnAccess::readAsNotice(message, locked);
        TnAccess::readAsNotice(message, locked);
        QCOMPARE(notices(), (QStringList{refused, locked}));
        message->hide();
        message->show();
        QCOMPARE(notices(), (QStringList{refused, locked, locked}));
    }

    // A menu opened from a button while the keys are in use (Space, or Return that presses the
    // button) opens on an item, as the menu bar's do from the keys: its checked item, else its
    // first that can be chosen. Opened by the mouse it opens on none. A button's own menu, a tool
    // button's and a menu a button's click pops up alike.
    void menusOpenedByKeysOpenOnAnItem_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("opensOn");
        QTest::newRow("a button's menu, Space") << "menu" << "space" << "Zoom In";
        QTest::newRow("a button's menu, Return") << "menu" << "return" << "Zoom In";
        QTest::newRow("a tool button's menu, Space") << "tool" << "space" << "Zoom In";
        QTest::newRow("popped up by a click, Space") << "popup" << "space" << "Zoom In";
        QTest::newRow("popped up by a click, Return") << "popup" << "return" << "Zoom In";
        QTest::newRow("its checked item") << "popup checked" << "space" << "Rose Gold";
        QTest::newRow("a button's menu, the mouse") << "menu" << "mouse" << "";
        QTest::newRow("popped up by a click, the mouse") << "popup" << "mouse" << "";
    }
    void menusOpenedByKeysOpenOnAnItem() {
        QFETCH(QString, opener);
        QFETCH(QString, how);
        QFETCH(QString, opensOn);
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        auto* menu = new QMenu(&host);
        menu->addAction(QStringLiteral("Not now"))->setEnabled(false);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Zoom In"));
        QAction* rose = menu->addAction(QStringLiteral("Rose Gold"));
        rose->setCheckable(opener.endsWith(QLatin1String("checked")));
        rose->setChecked(rose->isCheckable());
        QAbstractButton* b = nullptr;
        if (opener == QLatin1String("menu")) {
            auto* p = new QPushButton(QStringLiteral("Save"), &host);
            p->setMenu(menu);
            b = p;
        } else if (opener == QLatin1String("tool")) {
            auto* t = new QToolButton(&host);
            t->setText(QStringLiteral("Template"));
            t->setPopupMode(QToolButton::InstantPopup);
            t->setMenu(menu);
            b = t;
        } else {
            auto* p = new QPushButton(QStringLiteral("Project"), &host);
            connect(p, &QPushButton::clicked, menu, [menu, p] { menu->popup(p->mapToGlobal(QPoint(0, p->height()))); });
            b = p;
        }
        row->addWidget(b);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QApplication::setActiveWindow(&host);
        b->setFocus();
        QVERIFY(b->hasFocus());
        // The menu is looked at once it is up and the turns after its opening have run, from inside
        // its own loop for a menu that runs one; then it is closed.
        QString openedOn = QStringLiteral("<never opened>");
        int upFor = 0;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, menu, [&] {
            if (!menu->isVisible() || ++upFor < 5) return;
            openedOn = menu->activeAction() ? menu->activeAction()->text() : QString();
            look.stop();
            menu->hide();
        });
        look.start();
        if (how == QLatin1String("mouse")) QTest::mouseClick(b, Qt::LeftButton);
        else QTest::keyClick(b, how == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !look.isActive(); }, 5000));
        QCOMPARE(openedOn, opensOn);
    }

    // A stack of pages (a list and its empty state) reads as the plain container it is: a reader
    // that speaks the containers a focus enters never says "layered pane" on a screen's switch.
    // Named, it keeps its role.
    void stackReadsAsAPlainContainer() {
        QStackedWidget stack;
        stack.addWidget(new QListView(&stack));
        stack.addWidget(new QLabel(QStringLiteral("No contacts yet"), &stack));
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&stack);
        QCOMPARE(i->role(), QAccessible::Client);
        QCOMPARE(i->childCount(), 2);
        stack.setAccessibleName(QStringLiteral("Pages"));
        QCOMPARE(i->role(), QAccessible::LayeredPane);
    }

    // Pressed, toggled or chosen by a screen reader, a control answers at once and is carried out
    // after: what it opens (a save panel, a print dialog, a question) keeps nobody waiting. The
    // kit's painted buttons and Qt's own push buttons, tool buttons, check boxes, menu commands and
    // list rows alike, and the kit's key list. A question that opens between the call and the
    // press blocks the press as it blocks a click: nothing happens, then or once it has closed; and
    // a window closed meanwhile takes no press.
    void pressAnswersFirst_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action");
        const QString press = QAccessibleActionInterface::pressAction();
        const QString toggle = QAccessibleActionInterface::toggleAction();
        for (const char* k : {"painted button", "push button", "tool button", "menu command", "list row",
                              "key list row"})
            QTest::newRow(k) << QString(k) << press;
        QTest::newRow("painted switch") << "painted switch" << toggle;
        QTest::newRow("check box") << "check box" << toggle;
        QTest::newRow("list row toggled") << "list row" << toggle;
    }
    void pressAnswersFirst() {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        QWidget main;
        auto* col = new QVBoxLayout(&main);
        int done = 0;
        const auto count = [&done] { ++done; };
        // The control and the interface a reader presses.
        QWidget* control = nullptr;
        std::function<QAccessibleInterface*()> item = [&control] {
            return QAccessible::queryAccessibleInterface(control);
        };
        QStringListModel names({QStringLiteral("Ann"), QStringLiteral("Bo")});
        QAbstractButton* b = nullptr;
        if (kind == "painted button") b = new TnChromeButton(QStringLiteral("Print"));
        if (kind == "push button") b = new QPushButton(QStringLiteral("Print"));
        if (kind == "tool button") b = new QToolButton;
        if (kind == "painted switch") b = new TnSwitch(QStringLiteral("No"));
        if (kind == "check box") b = new QCheckBox(QStringLiteral("Billable"));
        if (b) {
            // A toggle is seen as the button's new state, a press as its click.
            if (b->isCheckable()) connect(b, &QAbstractButton::toggled, &main, count);
            else connect(b, &QAbstractButton::clicked, &main, count);
            control = b;
        } else if (kind == "menu command") {
            auto* bar = new QMenuBar;
            QAction* act = bar->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Page Setup…"));
            connect(act, &QAction::triggered, &main, count);
            col->setMenuBar(bar);
            control = bar;
            item = [bar] { return QAccessible::queryAccessibleInterface(bar)->child(0)->child(0)->child(0); };
        } else if (kind == "list row") {
            auto* v = new QListView;
            v->setModel(&names);
            connect(v, &QAbstractItemView::clicked, &main, count);
            control = v;
            item = [v] { return QAccessible::queryAccessibleInterface(v)->child(1); };
        } else {
            auto* keys = new TnKeyList(QStringLiteral("Sheets"));
            keys->setRows({{QStringLiteral("a1"), new QWidget(keys), QStringLiteral("A1")}});
            connect(keys, &TnKeyList::activated, &main, count);
            control = keys;
            item = [keys] { return QAccessible::queryAccessibleInterface(keys)->child(0); };
        }
        if (kind != "menu command") col->addWidget(control);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* button = qobject_cast<QAbstractButton*>(control);
        // Long enough for a button to have shown its press and been clicked.
        const auto overAfter = [button] {
            QTest::qWait(300);
            return !button || !button->isDown();
        };

        item()->actionInterface()->doAction(action);
        QCOMPARE(done, 0);
        QVERIFY(overAfter());
        QCOMPARE(done, 1);

        item()->actionInterface()->doAction(action);
        QDialog question(&main);
        question.setWindowModality(Qt::ApplicationModal);
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        QVERIFY(overAfter());
        question.hide();
        QVERIFY(overAfter());
        QCOMPARE(done, 1);

        // Nor does a window closed (hidden, as Help is) between the call and the press.
        item()->actionInterface()->doAction(action);
        main.hide();
        QVERIFY(overAfter());
        QCOMPARE(done, 1);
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
    // A window with a parent (a dialog, a menu) is its own top: its state, and its children's, are
    // read without going past it to the window it was opened from.
    // Both stand outside the area of the window they were opened from, so that a walk that went on
    // past them would clip them away.
    void windowWithAParentAnswers() {
        QWidget main;
        main.setGeometry(40, 40, 400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QDialog dialog(&main);
        auto* inside = new QPushButton(QStringLiteral("Inside"), &dialog);
        auto* drawn = new TnChromeButton(QStringLiteral("Drawn"), false, false, &dialog);
        drawn->move(0, 40);
        dialog.setGeometry(main.frameGeometry().right() + 100, main.frameGeometry().bottom() + 100, 200, 120);
        dialog.show();
        QMenu menu(&main);
        menu.addAction(QStringLiteral("Open"));
        menu.popup(main.frameGeometry().bottomRight() + QPoint(100, 300));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        for (QWidget* w : QList<QWidget*>{&dialog, &menu})
            QVERIFY2(!w->frameGeometry().intersects(main.frameGeometry()), w->metaObject()->className());
        for (QWidget* w : QList<QWidget*>{&dialog, inside, drawn, &menu}) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(!i->state().offscreen, w->metaObject()->className());
            if (w->isWindow()) QCOMPARE(TnAccess::visiblePart(w), w->rect());
        }
        menu.hide();
    }

    // A child index the widget does not have (any more) gives nothing, Qt's own interfaces
    // included (a scroll area takes any index on trust).
    void childOutOfRangeIsNothing() {
        QScrollArea area;
        area.setWidget(new QLabel(QStringLiteral("Held")));
        QMenu menu;
        menu.addAction(QStringLiteral("One"));
        TnSegment seg({{1, "Pan"}, {2, "Pen"}}, 1);
        for (QWidget* w : QList<QWidget*>{&area, &menu, &seg}) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
            const int n = i->childCount();
            QVERIFY(n > 0);
            QVERIFY(i->child(n - 1));
            QVERIFY2(!i->child(n), w->metaObject()->className());
            QVERIFY2(!i->child(-1), w->metaObject()->className());
        }
    }

    // An item of a painted list asked while its control is being deleted says it is no more,
    // never reaching into what the control's own destructor took.
    void itemAskedWhileItsControlGoes() {
        // The control, its item "Pen" and the role that item says it has once the control is gone.
        struct Case {
            QWidget* control;
            std::function<QAccessibleInterface*(QAccessibleInterface*)> item;
            QAccessible::Role goneRole;
        };
        auto* keys = new TnKeyList(QStringLiteral("Tools"));
        keys->setRows({{QStringLiteral("pan"), new QWidget(keys), QStringLiteral("Pan")},
                       {QStringLiteral("pen"), new QWidget(keys), QStringLiteral("Pen")}});
        const QList<Case> cases{
            {new TnSegment({{1, "Pan"}, {2, "Pen"}}, 1), [](QAccessibleInterface* i) { return i->child(0)->child(1); }, QAccessible::NoRole},
            {new Pick, [](QAccessibleInterface* i) { return i->child(0)->child(1); }, QAccessible::NoRole},
            {keys, [](QAccessibleInterface* i) { return i->child(1); }, QAccessible::ListItem},
        };
        for (const Case& c : cases) {
            QAccessibleInterface* item = c.item(QAccessible::queryAccessibleInterface(c.control));
            QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Pen"));
            new AsksWhileGoing(c.control, QAccessible::uniqueId(item));
            AsksWhileGoing::answered.clear();
            delete c.control;
            QCOMPARE(AsksWhileGoing::answered, QStringLiteral("10") + QString::number(c.goneRole));
        }
    }

    // A press from a screen reader does nothing on a window that a modal window blocks, as a
    // click does nothing there: the kit's painted buttons and choices and Qt's own buttons alike.
    // The modal window's own controls, and windows it does not block, still take it.
    void pressOnABlockedWindowDoesNothing() {
        QWidget main, other;
        auto* col = new QVBoxLayout(&main);
        auto* drawn = new TnChromeButton(QStringLiteral("Drawn"));
        auto* push = new QPushButton(QStringLiteral("Push"));
        auto* tool = new QToolButton;
        tool->setText(QStringLiteral("Tool"));
        auto* seg = new TnSegment({{1, "Pan"}, {2, "Pen"}}, 1);
        auto* pick = new Pick;
        for (QWidget* w : QList<QWidget*>{drawn, push, tool, seg, pick}) col->addWidget(w);
        auto* keys = new TnKeyList(QStringLiteral("Sheets"));
        keys->setRows({{QStringLiteral("a1"), new QWidget(keys), QStringLiteral("A1")}});
        col->addWidget(keys);
        auto* bar = new QMenuBar;
        QAction* act = bar->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Act"));
        col->setMenuBar(bar);
        auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &other);
        main.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        int clicks = 0;
        for (QAbstractButton* b : QList<QAbstractButton*>{drawn, push, tool, elsewhere})
            connect(b, &QAbstractButton::clicked, &main, [&clicks] { ++clicks; });
        connect(keys, &TnKeyList::activated, &main, [&clicks] { ++clicks; });
        auto press = [](QWidget* w) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
            QVERIFY(i->actionInterface());
            i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        connect(act, &QAction::triggered, &main, [&clicks] { ++clicks; });
        // The menu bar's File > Act, as a screen reader reaches it: through the menu bar's item
        // for File and the File menu's items.
        auto pressMenuItem = [bar] {
            QAccessibleInterface* file = QAccessible::queryAccessibleInterface(bar)->child(0);
            QAccessibleInterface* item = file->child(0)->child(0);
            QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Act"));
            QCOMPARE(item->parent()->indexOfChild(item), 0);
            item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        // A pressed button is clicked after the call has answered (it is down till then), a press
        // of the list or the choice once the events queued meanwhile have run.
        auto carriedOut = [&] {
            const bool up = QTest::qWaitFor(
                [&] { return !drawn->isDown() && !push->isDown() && !tool->isDown() && !elsewhere->isDown(); });
            QCoreApplication::processEvents();
            return up;
        };
        auto pressAll = [&] {
            clicks = pick->opened = 0;
            for (QWidget* w : QList<QWidget*>{drawn, push, tool, pick}) press(w);
            QAccessible::queryAccessibleInterface(keys)->child(0)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
            pressMenuItem();
            return carriedOut() ? clicks + pick->opened : -1;
        };
        QCOMPARE(pressAll(), 6);

        // A question of the application blocks every other window; its own buttons take a press.
        {
            QDialog question(&main);
            question.setWindowModality(Qt::ApplicationModal);
            auto* yes = new TnChromeButton(QStringLiteral("Yes"), false, false, &question);
            connect(yes, &QAbstractButton::clicked, &question, &QDialog::accept);
            question.show();
            QVERIFY(QTest::qWaitForWindowExposed(&question));
            QCOMPARE(pressAll(), 0);
            QVERIFY(TnAccess::blockedByModal(seg));
            clicks = 0;
            press(elsewhere);
            QVERIFY(carriedOut());
            QCOMPARE(clicks, 0);
            QAccessible::queryAccessibleInterface(seg)->actionInterface()->doAction(
                QAccessibleActionInterface::setFocusAction());
            QVERIFY(!seg->hasFocus());
            press(yes);
            QTRY_COMPARE(question.result(), int(QDialog::Accepted));
            question.hide();
        }
        // A sheet blocks the window it was opened from, not another one.
        {
            QDialog sheet(&main);
            sheet.open();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            QCOMPARE(pressAll(), 0);
            clicks = 0;
            press(elsewhere);
            QTRY_COMPARE(clicks, 1);
        }
        QCOMPARE(pressAll(), 6);
    }

    // Text a screen reader puts in a line box goes in as typing does, the box saying it was
    // edited (its owner stores what the user types), by each way a reader edits text. A date box
    // reads as the date it shows, not as an empty number. Nothing a reader sets, text or value,
    // reaches a box that cannot be typed into or whose window a modal window blocks.
    void readerEditsAsTypingDoes() {
        QWidget main;
        auto* col = new QVBoxLayout(&main);
        auto* line = new QLineEdit(QStringLiteral("Dana Cole"));
        auto* notes = new QPlainTextEdit(QStringLiteral("Gate code 1234"));
        auto* count = new QSpinBox;
        auto* day = new QDateEdit(QDate(2024, 5, 1));
        for (QWidget* w : QList<QWidget*>{line, notes, count, day}) col->addWidget(w);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QStringList edits;
        connect(line, &QLineEdit::textEdited, &main, [&edits](const QString& t) { edits << t; });
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(line);
        QAccessibleEditableTextInterface* e = i->editableTextInterface();
        e->replaceText(0, 4, QStringLiteral("Dan"));
        e->insertText(8, QStringLiteral(" Jr"));
        e->deleteText(0, 4);
        i->setText(QAccessible::Value, QStringLiteral("Ann Bell"));
        QCOMPARE(edits, (QStringList{"Dan Cole", "Dan Cole Jr", "Cole Jr", "Ann Bell"}));

        QAccessibleInterface* d = QAccessible::queryAccessibleInterface(day);
        QVERIFY(!d->valueInterface());
        QCOMPARE(d->text(QAccessible::Value), day->text());
        QCOMPARE(d->textInterface()->text(0, d->textInterface()->characterCount()), day->text());

        line->setReadOnly(true);
        e->replaceText(0, 3, QStringLiteral("Bo"));
        i->setText(QAccessible::Value, QStringLiteral("Bo"));
        QCOMPARE(line->text(), QStringLiteral("Ann Bell"));
        line->setReadOnly(false);

        // Each way in, on a window a question blocks.
        QDialog question(&main);
        question.setWindowModality(Qt::ApplicationModal);
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        auto query = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };
        e->replaceText(0, 3, QStringLiteral("Bo"));
        e->insertText(0, QStringLiteral("Bo"));
        e->deleteText(0, 3);
        i->setText(QAccessible::Value, QStringLiteral("Bo"));
        query(notes)->editableTextInterface()->replaceText(0, 4, QStringLiteral("Door"));
        query(notes)->setText(QAccessible::Value, QStringLiteral("Door"));
        query(count)->valueInterface()->setCurrentValue(7);
        const QString june = QDate(2024, 6, 3).toString(day->displayFormat());
        query(day)->editableTextInterface()->replaceText(0, int(day->text().size()), june);
        QCOMPARE(edits.size(), 4);
        QCOMPARE(line->text(), QStringLiteral("Ann Bell"));
        QCOMPARE(notes->toPlainText(), QStringLiteral("Gate code 1234"));
        QCOMPARE(count->value(), 0);
        QCOMPARE(day->date(), QDate(2024, 5, 1));
        question.hide();
        query(count)->valueInterface()->setCurrentValue(7);
        QCOMPARE(count->value(), 7);
    }

    // A row of one of Qt's views pressed by a screen reader (Qt's "Toggle", a press, or the row
    // chosen through the list as a table) is clicked: the view does what a click does (here it
    // opens the row), not just select it. Where several rows can be chosen, "Toggle" adds or takes
    // away one row as Ctrl with a click does. On a window a question blocks, nothing happens.
    void viewRowsArePressedAsClicked() {
        QWidget main;
        auto* col = new QVBoxLayout(&main);
        QStringListModel names({QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy")});
        auto* one = new QListView;
        auto* several = new QListView;
        several->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (QListView* v : {one, several}) {
            v->setModel(&names);
            col->addWidget(v);
        }
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QList<int> opened;
        connect(one, &QAbstractItemView::clicked, &main, [&opened](const QModelIndex& i) { opened << i.row(); });
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(one);
        auto doAt = [](QAccessibleInterface* l, int row, const QString& action) {
            l->child(row)->actionInterface()->doAction(action);
        };
        auto chosen = [](QAccessibleInterface* l) {
            QList<int> rows;
            for (int r = 0; r < l->childCount(); ++r)
                if (l->child(r)->state().selected) rows << r;
            return rows;
        };
        doAt(list, 1, QAccessibleActionInterface::toggleAction());
        doAt(list, 2, QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        QVERIFY(list->tableInterface()->selectRow(0));
        QCOMPARE(opened, (QList<int>{1, 2, 0}));
        QCOMPARE(chosen(list), QList<int>{0});
        QCOMPARE(list->child(0)->parent()->indexOfChild(list->child(0)), 0);

        QAccessibleInterface* many = QAccessible::queryAccessibleInterface(several);
        for (int row : {0, 2, 0}) {
            doAt(many, row, QAccessibleActionInterface::toggleAction());
            QCoreApplication::processEvents();
        }
        QCOMPARE(chosen(many), QList<int>{2});

        QDialog question(&main);
        question.setWindowModality(Qt::ApplicationModal);
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        doAt(list, 1, QAccessibleActionInterface::toggleAction());
        doAt(list, 2, QAccessibleActionInterface::pressAction());
        QVERIFY(!list->tableInterface()->selectRow(1));
        doAt(many, 1, QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents();
        QCOMPARE(opened.size(), 3);
        QCOMPARE(chosen(list), QList<int>{0});
        QCOMPARE(chosen(many), QList<int>{2});
    }
};

QTEST_MAIN(TstAccess)
#include "tst_access.moc"
