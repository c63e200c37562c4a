#include "tnaccess.h"
#include "tnaccessapp.h"
#include "tnaccesstext.h"
#include "tncontrols.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {
// A button whose face the application draws itself (the rail's modules, the kit's capsules, cards
// and rows). Qt's own buttons draw a "&" as the mark of an Alt key and drop it from their name;
// these draw their text as written.
bool paintsOwnText(const QAbstractButton* b) {
    if (qobject_cast<const TnChromeButton*>(b)) return true;
    return !qobject_cast<const QPushButton*>(b) && !qobject_cast<const QToolButton*>(b) &&
           !qobject_cast<const QCheckBox*>(b) && !qobject_cast<const QRadioButton*>(b);
}

// The description unless it only repeats what the name or the value already say.
QString description(const QWidget* w, const QString& name, const QString& value) {
    QString d = w->accessibleDescription();
    if (d.isEmpty()) d = w->toolTip();
    // A tooltip that holds text looking like markup is made rich text to show it as written.
    if (Qt::mightBeRichText(d)) d = QTextDocumentFragment::fromHtml(d).toPlainText();
    return d == name || d == value ? QString() : d;
}

QAccessible::State withPlace(QAccessible::State s, const QWidget* w) {
    if (TnAccess::scrolledAway(w)) s.offscreen = true;
    return s;
}

// What a screen reader presses, toggles or opens through the interface is carried out after the
// call has answered: what it opens (a print dialog, a save panel, a question) runs a loop of its
// own, and the reader that pressed would wait until it closed. The control is looked at again
// then, as a click would find it (TnAccess::takesPress(): a modal window may have opened since).
using TnAccess::takesPress;

// How long a button pressed by a reader shows pressed before it is clicked, as Qt's buttons show it.
constexpr int kPressShown = 100;

// A button pressed or toggled by a reader: down at once, clicked once the call has answered and
// the press has been seen, if it still takes a press then.
void pressButton(QAbstractButton* b) {
    b->setDown(true);
    QTimer::singleShot(kPressShown, b, [b] {
        b->setDown(false);
        if (!takesPress(b)) return;
        if (b->isCheckable() && (b->focusPolicy() & Qt::ClickFocus)) b->setFocus(Qt::OtherFocusReason);
        b->click();
    });
}

// Qt's interface of a widget, asked only while the widget is there: a screen reader reaches an
// object by its id after its control has gone (it reads an event's source once a screen switch
// has taken the screen away), and Qt's own interface reads the widget without looking. Gone, it is
// invalid and says nothing more.
class KitWidget : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QWindow* window() const override { return isValid() ? QAccessibleWidget::window() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
        return isValid() ? QAccessibleWidget::relations(match) : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    QAccessibleInterface* focusChild() const override { return isValid() ? QAccessibleWidget::focusChild() : nullptr; }
    QRect rect() const override { return isValid() ? QAccessibleWidget::rect() : QRect(); }
    QAccessibleInterface* parent() const override { return isValid() ? QAccessibleWidget::parent() : nullptr; }
    QAccessibleInterface* child(int i) const override {
        return isValid() && i >= 0 && i < QAccessibleWidget::childCount() ? QAccessibleWidget::child(i) : nullptr;
    }
    int childCount() const override { return isValid() ? QAccessibleWidget::childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return isValid() ? QAccessibleWidget::indexOfChild(c) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return isValid() ? QAccessibleWidget::childAt(x, y) : nullptr;
    }
    QString text(QAccessible::Text t) const override { return isValid() ? QAccessibleWidget::text(t) : QString(); }
    QAccessible::State state() const override {
        if (isValid()) return QAccessibleWidget::state();
        QAccessible::State s;
        s.invalid = true;
        return s;
    }
    QColor foregroundColor() const override { return isValid() ? QAccessibleWidget::foregroundColor() : QColor(); }
    QColor backgroundColor() const override { return isValid() ? QAccessibleWidget::backgroundColor() : QColor(); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return isValid() ? QAccessibleWidget::interface_cast(t) : nullptr;
    }
    QStringList actionNames() const override { return isValid() ? QAccessibleWidget::actionNames() : QStringList(); }
    void doAction(const QString& action) override {
        if (isValid()) QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        return isValid() ? QAccessibleWidget::keyBindingsForAction(action) : QStringList();
    }
};

// A checkable button lit as the one chosen of its row (TnAccess::readAsOneOfRow).
const char* const kOneOfRow = "tnOneOfRow";

// A button that paints its own text: named by that text whatever order its name and tooltip were
// set in (a name given to it wins), by its tooltip when it shows only a symbol, by the symbol's
// name when it has neither. The tooltip is its description.
class ButtonFace : public KitWidget {
public:
    // A switch is a check box: on or off, and heard as one that can be either. A button lit as the
    // one chosen of its row (a change order's status, a finish) is a radio button: pressed, it is
    // heard as selected.
    explicit ButtonFace(QAbstractButton* b) : KitWidget(b, roleOf(b)) {}
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
    QAccessible::Role role() const override { return isValid() ? roleOf(button()) : KitWidget::role(); }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return name();
        if (t == QAccessible::Description) return description(button(), name(), {});
        return KitWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = KitWidget::state();
        if (s.invalid) return s;
        QAbstractButton* b = button();
        s.checkable = b->isCheckable();
        s.checked = b->isChecked();
        s.pressed = b->isDown();
        return withPlace(s, b);
    }
    QStringList actionNames() const override {
        QStringList names = KitWidget::actionNames();
        if (isValid() && button()->isEnabled()) names.prepend(button()->isCheckable() ? toggleAction() : pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (!isValid() || !takesPress(button())) return;
        if (action == pressAction() || action == toggleAction()) pressButton(button());
        else KitWidget::doAction(action);
    }

private:
    static QAccessible::Role roleOf(const QAbstractButton* b) {
        if (qobject_cast<const TnSwitch*>(b)) return QAccessible::CheckBox;
        return b->isCheckable() && b->property(kOneOfRow).toBool() ? QAccessible::RadioButton : QAccessible::PushButton;
    }
    QString name() const {
        const QAbstractButton* b = button();
        if (!b->accessibleName().isEmpty()) return b->accessibleName();
        if (!b->text().isEmpty()) return b->text();
        if (!b->toolTip().isEmpty()) return b->toolTip();
        if (auto* c = qobject_cast<const TnChromeButton*>(b)) return c->symbol();
        return {};
    }
};

// What a painted control says of itself, or null once it is going: from its own destructor on it
// is a plain widget (its description already gone) while the pointer to it still holds.
TnAccessible* describedBy(QWidget* w) { return dynamic_cast<TnAccessible*>(w); }

// One item of a painted list or choice. The items of a choice stand in its closed menu (`menu`).
class PaintedItem : public QAccessibleInterface {
public:
    PaintedItem(QWidget* w, int i, QAccessible::Id menu = 0) : w_(w), i_(i), menu_(menu) {}
    TnAccessible* a() const { return describedBy(w_); }
    bool isValid() const override { return a() && i_ < a()->accessibleItemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return w_ ? w_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return menu_ ? QAccessible::accessibleInterface(menu_) : QAccessible::queryAccessibleInterface(w_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? a()->accessibleItemName(i_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // An item that has no place of its own (a chart's project) stands for the whole control.
    QRect place() const {
        const QRect r = a()->accessibleItemRect(i_);
        return r.isNull() ? w_->rect() : r;
    }
    QRect rect() const override { return isValid() ? place().translated(w_->mapToGlobal(QPoint(0, 0))) : QRect(); }
    QAccessible::Role role() const override { return isValid() ? a()->accessibleItemRole() : QAccessible::NoRole; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool chosen = a()->accessibleItemChosen(i_);
        s.selectable = role() != QAccessible::StaticText;  // a figure is read, never chosen
        s.selected = chosen;
        s.checkable = role() == QAccessible::RadioButton;
        s.checked = s.checkable && chosen;
        if (menu_) {
            // In the menu, which shows only while it is open (as a menu of its own).
            s.invisible = s.offscreen = true;
            return s;
        }
        s.focused = chosen && w_->hasFocus();
        if (!w_->isVisible()) s.invisible = true;
        if (!TnAccess::visiblePart(w_).intersects(place())) s.offscreen = true;
        return s;
    }

private:
    QPointer<QWidget> w_;
    int i_;
    QAccessible::Id menu_;
};

// The items of a choice, in a list inside it as a combo box holds them: a screen reader finds the
// chosen one there, selected.
class ChoiceMenu : public QAccessibleInterface {
public:
    explicit ChoiceMenu(QWidget* w) : w_(w) {}
    ~ChoiceMenu() override {
        for (QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
    }
    bool isValid() const override { return describedBy(w_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return w_ ? w_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(w_); }
    int childCount() const override {
        TnAccessible* a = describedBy(w_);
        return a ? a->accessibleItemCount() : 0;
    }
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= childCount()) return nullptr;
        QAccessible::Id& id = items_[i];
        if (!id) id = QAccessible::registerAccessibleInterface(new PaintedItem(w_, i, QAccessible::uniqueId(self())));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        for (auto it = items_.cbegin(); it != items_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == c) return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) s.invalid = true;
        s.invisible = s.offscreen = true;
        return s;
    }

private:
    QAccessibleInterface* self() const { return const_cast<ChoiceMenu*>(this); }
    QPointer<QWidget> w_;
    mutable QHash<int, QAccessible::Id> items_;
};

// A control drawn by hand that says what it is through TnAccessible. A choice also carries its
// value as its text (read only) and its items in a menu list, and opens its menu when asked.
class Painted : public KitWidget, public QAccessibleTextInterface {
public:
    Painted(QWidget* w, TnAccessible* a) : KitWidget(w, a->accessibleRole()) {}
    ~Painted() override {
        for (QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
        if (menu_) QAccessible::deleteAccessibleInterface(menu_);
    }
    bool isChoice() const { return role() == QAccessible::ComboBox; }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface && isChoice() && isValid()) return static_cast<QAccessibleTextInterface*>(this);
        return KitWidget::interface_cast(t);
    }
    QStringList actionNames() const override {
        QStringList names = KitWidget::actionNames();
        if (isChoice() && isValid() && widget()->isEnabled()) names = QStringList{showMenuAction(), pressAction()} + names;
        return names;
    }
    void doAction(const QString& action) override {
        if (!isValid() || TnAccess::blockedByModal(widget())) return;
        if (isChoice() && (action == showMenuAction() || action == pressAction())) {
            if (!widget()->isEnabled()) return;
            QPointer<QWidget> w = widget();
            QTimer::singleShot(0, w, [w] {
                if (takesPress(w))
                    if (TnAccessible* a = describedBy(w)) a->accessibleOpen();
            });
            return;
        }
        KitWidget::doAction(action);
    }

    // The value as a text that cannot be edited.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString v = value();
        if (end < 0 || end > v.size()) end = int(v.size());
        return start < 0 || start >= end ? QString() : v.mid(start, end - start);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType b, int* start, int* end) const override {
        return TnAccess::textPart(value(), offset, b, TnAccess::TextSide::Before, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType b, int* start, int* end) const override {
        return TnAccess::textPart(value(), offset, b, TnAccess::TextSide::At, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType b, int* start, int* end) const override {
        return TnAccess::textPart(value(), offset, b, TnAccess::TextSide::After, start, end);
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Value) return value();
        if (t == QAccessible::Description)
            return description(widget(), KitWidget::text(QAccessible::Name), value());
        return KitWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = KitWidget::state();
        if (s.invalid) return s;
        if (role() == QAccessible::ComboBox) s.hasPopup = true;
        return withPlace(s, widget());
    }
    int childCount() const override {
        if (!isValid()) return 0;
        if (isChoice()) return 1;
        const int n = itemCount();
        return n > 0 ? n : KitWidget::childCount();
    }
    QAccessibleInterface* child(int i) const override {
        if (!isValid()) return nullptr;
        if (isChoice()) {
            if (i != 0) return nullptr;
            if (!menu_) menu_ = QAccessible::registerAccessibleInterface(new ChoiceMenu(widget()));
            return QAccessible::accessibleInterface(menu_);
        }
        const int n = itemCount();
        if (n == 0) return KitWidget::child(i);
        if (i < 0 || i >= n) return nullptr;
        QAccessible::Id& id = items_[i];
        if (!id) id = QAccessible::registerAccessibleInterface(new PaintedItem(widget(), i));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        if (isChoice()) return menu_ && QAccessible::accessibleInterface(menu_) == c ? 0 : -1;
        if (itemCount() == 0) return KitWidget::indexOfChild(c);
        for (auto it = items_.cbegin(); it != items_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == c) return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (isChoice() || !isValid()) return nullptr;
        TnAccessible* a = describedBy(widget());
        const int n = itemCount();
        if (n == 0 || !a) return KitWidget::childAt(x, y);
        const QPoint p = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < n; ++i)
            if (a->accessibleItemRect(i).contains(p)) return child(i);
        return nullptr;
    }

private:
    // What the control says, asked each time (never kept: see describedBy).
    QString value() const {
        TnAccessible* a = describedBy(widget());
        return a ? a->accessibleValue() : QString();
    }
    int itemCount() const {
        TnAccessible* a = describedBy(widget());
        return a ? a->accessibleItemCount() : 0;
    }
    mutable QHash<int, QAccessible::Id> items_;
    mutable QAccessible::Id menu_ = 0;
};

// A widget that paints a text of its own, read as a label of it (TnAccess::readAsText).
const char* const kReadsAsText = "tnReadsAsText";

class ShownText : public KitWidget {
public:
    explicit ShownText(QWidget* w) : KitWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return isValid() ? description(widget(), KitWidget::text(QAccessible::Name), {}) : QString();
        return KitWidget::text(t);
    }
    QAccessible::State state() const override {
        const QAccessible::State s = KitWidget::state();
        return s.invalid ? s : withPlace(s, widget());
    }
};

// A message shown when a value is refused or a status changes (TnAccess::readAsNotice).
const char* const kReadsAsNotice = "tnReadsAsNotice";

class ShownNotice : public ShownText {
public:
    explicit ShownNotice(QWidget* w) : ShownText(w) {}
    QAccessible::Role role() const override { return isValid() ? QAccessible::Notification : QAccessible::NoRole; }
};

// Qt's actions of an object in `windowOf()`'s window, refused (as a click is) while a modal window
// blocks that window: a screen reader can reach any window, and Qt does not look. Qt carries them
// out inside the call; here they are carried out after it (the keyboard's move at once: it opens
// nothing).
class GuardedActions : public QAccessibleActionInterface {
public:
    virtual QAccessibleActionInterface* qtActions() const = 0;
    virtual const QWidget* windowOf() const = 0;
    // The interface these are the actions of, found again by its id when the action is carried out.
    virtual QAccessibleInterface* actionsOf() = 0;
    QStringList actionNames() const override {
        QAccessibleActionInterface* a = qtActions();
        return a ? a->actionNames() : QStringList();
    }
    QString localizedActionName(const QString& action) const override {
        QAccessibleActionInterface* a = qtActions();
        return a ? a->localizedActionName(action) : QString();
    }
    QString localizedActionDescription(const QString& action) const override {
        QAccessibleActionInterface* a = qtActions();
        return a ? a->localizedActionDescription(action) : QString();
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        QAccessibleActionInterface* a = qtActions();
        return a ? a->keyBindingsForAction(action) : QStringList();
    }
    void doAction(const QString& action) override {
        const QWidget* w = windowOf();
        if (!takesPress(w)) return;
        if (action == setFocusAction()) {
            if (QAccessibleActionInterface* a = qtActions()) a->doAction(action);
            return;
        }
        const QAccessible::Id id = QAccessible::uniqueId(actionsOf());
        QTimer::singleShot(0, const_cast<QWidget*>(w), [id, action] {
            QAccessibleInterface* i = QAccessible::accessibleInterface(id);
            if (auto* a = i ? dynamic_cast<GuardedActions*>(i->actionInterface()) : nullptr) a->carryOut(action);
        });
    }

protected:
    virtual void carryOut(const QString& action) {
        if (!takesPress(windowOf())) return;
        if (QAccessibleActionInterface* a = qtActions()) a->doAction(action);
    }
};

// One of Qt's items that has no widget of its own (an action of a menu, a row of a view), handed
// out in its place so that what a reader does with it is looked at first. It says what Qt's item
// says while `owner`, the widget it stands in, lives; its press is refused while a modal window
// blocks the owner's window.
class QtItem : public QAccessibleInterface, public GuardedActions {
public:
    QtItem(QWidget* owner, QAccessibleInterface* qt, QAccessible::Role role)
        : owner_(owner), qtId_(QAccessible::uniqueId(qt)), role_(role) {}
    virtual QAccessibleInterface* qt() const { return owner_ ? QAccessible::accessibleInterface(qtId_) : nullptr; }
    bool isValid() const override { return qt() && qt()->isValid(); }
    QObject* object() const override { return nullptr; }  // an action stays Qt's item's own
    QWindow* window() const override { return isValid() ? qt()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return isValid() ? qt()->parent() : nullptr; }
    QAccessibleInterface* child(int i) const override {
        return isValid() && i >= 0 && i < qt()->childCount() ? qt()->child(i) : nullptr;
    }
    int childCount() const override { return isValid() ? qt()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* c) const override { return isValid() ? qt()->indexOfChild(c) : -1; }
    QAccessibleInterface* childAt(int x, int y) const override { return isValid() ? qt()->childAt(x, y) : nullptr; }
    QString text(QAccessible::Text t) const override { return isValid() ? qt()->text(t) : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? qt()->rect() : QRect(); }
    QAccessible::Role role() const override { return isValid() ? qt()->role() : role_; }
    QAccessible::State state() const override {
        if (isValid()) return qt()->state();
        QAccessible::State s;
        s.invalid = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return isValid() && qt()->actionInterface() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
        return nullptr;
    }
    QAccessibleActionInterface* qtActions() const override { return isValid() ? qt()->actionInterface() : nullptr; }
    const QWidget* windowOf() const override { return owner_; }
    QAccessibleInterface* actionsOf() override { return this; }

protected:
    QPointer<QWidget> owner_;

private:
    QAccessible::Id qtId_;
    QAccessible::Role role_;  // said once Qt's item is gone
};

// An item of a menu or the menu bar as Qt describes it: pressed, Qt would run the command at once.
class MenuItem : public QtItem {
public:
    MenuItem(QWidget* menu, QAccessibleInterface* qt)
        : QtItem(menu, qt, QAccessible::MenuItem), action_(qt->object()) {}
    QAccessibleInterface* qt() const override { return action_ ? QtItem::qt() : nullptr; }
    QObject* action() const { return action_; }

protected:
    // Only a command the menu still holds, and that can be chosen and is shown. A command of an open
    // menu is chosen as Return chooses it: the menu closes and whoever waits on it (a menu run in a
    // loop of its own, as a choice's list or a button's menu is) is given the command; Qt would only
    // run the command, leaving the menu open and its loop waiting.
    void carryOut(const QString& action) override {
        auto* a = qobject_cast<QAction*>(action_.data());
        if (!a || !a->isEnabled() || !a->isVisible() || !owner_ || !owner_->actions().contains(a)) return;
        auto* menu = qobject_cast<QMenu*>(owner_.data());
        if (action != pressAction() || !menu || !menu->isVisible() || a->menu() || a->isSeparator()) {
            QtItem::carryOut(action);
            return;
        }
        if (!takesPress(menu)) return;
        menu->setActiveAction(a);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &press);
    }

private:
    QPointer<QObject> action_;
};

using TnAccess::refusesEdits;

// Text a screen reader puts into a line box, put in as typing or a paste does it: through the
// box's own editing, which tells the box's owner that the user changed the text (Qt's interface
// sets the whole text as the program does, which an owner that stores what the user types must
// not take for an edit). The box checks it as it checks typing, and it can be undone.
class LineTyping : public QAccessibleEditableTextInterface {
public:
    LineTyping& on(QLineEdit* e) {
        e_ = e;
        return *this;
    }
    void deleteText(int start, int end) override { type(start, end, {}); }
    void insertText(int offset, const QString& text) override { type(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { type(start, end, text); }

private:
    void type(int start, int end, const QString& text) {
        TnAccess::bringWithin(int(e_->text().size()), start, end);
        if (end > start)
            e_->setSelection(start, end - start);
        else
            e_->setCursorPosition(start);
        if (!text.isEmpty())
            e_->insert(text);
        else if (end > start)
            e_->del();
    }
    QLineEdit* e_ = nullptr;
};

// The item of a view at `item` (a place on the screen), or none.
QPersistentModelIndex indexAt(const QAbstractItemView* view, const QRect& item) {
    if (item.isNull()) return {};
    return view->indexAt(view->viewport()->mapFromGlobal(item.center()));
}

// A click on an item of a view (a list's row, a calendar's day, a picker's file), given as the
// mouse gives it, so that the view does what a click does there: it decides what is selected, and
// what a click opens follows. The item is scrolled into view first, as the keys scroll to the row
// they reach. `toggle` in a view that holds several chosen items adds or takes away the one item,
// as Ctrl with the click does. False when there was nothing to click.
bool clickIndex(QAbstractItemView* view, const QPersistentModelIndex& index, bool toggle) {
    if (!view->isVisible() || !view->isEnabled() || !index.isValid()) return false;
    QPointer<QWidget> port = view->viewport();
    view->scrollTo(index);
    const QRect shown = view->visualRect(index) & port->rect();
    if (shown.isEmpty()) return false;
    const Qt::KeyboardModifiers mods =
        toggle && view->selectionMode() == QAbstractItemView::ExtendedSelection ? Qt::ControlModifier : Qt::NoModifier;
    const QPoint at = shown.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, port->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(port, &press);
    if (!port) return true;  // what the press did took the view away
    QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, mods);
    QCoreApplication::sendEvent(port, &release);
    return true;
}

bool holdsSeveral(const QAbstractItemView* view) {
    return view->selectionMode() == QAbstractItemView::ExtendedSelection ||
           view->selectionMode() == QAbstractItemView::MultiSelection;
}

// An item of one of Qt's views as Qt describes it, but pressed (Qt's "Toggle" included) as a
// click: Qt's own item changes the view's selection directly, past what the view does for a click
// (a record list opens the record it selects).
class ViewItem : public QtItem {
public:
    ViewItem(QAbstractItemView* view, QAccessibleInterface* qt) : QtItem(view, qt, QAccessible::ListItem) {}
    void setText(QAccessible::Text t, const QString& text) override {
        if (isValid() && !refusesEdits(owner_)) qt()->setText(t, text);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface || !isValid()) return QtItem::interface_cast(t);
        return qt()->interface_cast(t);
    }
    // Clicked after the call has answered (what the click opens may be a window of its own), on the
    // item it was asked of, wherever the view has moved it since.
    void doAction(const QString& action) override {
        if (!isValid() || !takesPress(owner_)) return;
        if (action != toggleAction() && action != pressAction()) {
            QtItem::doAction(action);
            return;
        }
        auto* view = static_cast<QAbstractItemView*>(owner_.data());
        const QPersistentModelIndex index = indexAt(view, qt()->rect());
        if (!index.isValid()) return;
        QTimer::singleShot(0, view, [view, index, toggle = action == toggleAction()] {
            if (takesPress(view)) clickIndex(view, index, toggle);
        });
    }
};

// Qt's own interface of a widget the kit does not describe itself (a text box, a tool button, a
// label, a list), with what Qt leaves out added: scrolled out of view, it is not showing; a press
// on a window a modal window blocks does nothing, its menu items' and its rows' included, and
// neither does a change of its text, value or selection; a child index it does not have gives
// nothing. Text set in a line box goes in as typed; a view's rows are pressed as clicked; a date
// reads as its text (Qt gives it an empty number). Everything else is Qt's.
class Placed : public QAccessibleInterface,
               public GuardedActions,
               public QAccessibleEditableTextInterface,
               public QAccessibleValueInterface,
               public QAccessibleTableInterface {
public:
    Placed(QWidget* w, QAccessibleInterface* qt)
        : w_(w), qt_(qt), qtId_(QAccessible::uniqueId(qt)), text_(w, [this] {
              QAccessibleInterface* q = live();
              return q ? q->textInterface() : nullptr;
          }) {}
    ~Placed() override {
        for (QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
        // Qt's interface goes with this one (the cache may have taken it already while it empties).
        if (QAccessible::accessibleInterface(qtId_) == qt_) QAccessible::deleteAccessibleInterface(qtId_);
    }
    bool isValid() const override { return live(); }
    QObject* object() const override { return w_; }
    QWindow* window() const override { return live() ? qt_->window() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
        return live() ? qt_->relations(match) : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    QAccessibleInterface* focusChild() const override { return live() ? guarded(qt_->focusChild()) : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override { return live() ? guarded(qt_->childAt(x, y)) : nullptr; }
    QAccessibleInterface* parent() const override { return live() ? qt_->parent() : nullptr; }
    // Only an index the widget has now: Qt's own interfaces take the index on trust.
    QAccessibleInterface* child(int i) const override {
        return live() && i >= 0 && i < qt_->childCount() ? guarded(qt_->child(i)) : nullptr;
    }
    int childCount() const override { return live() ? qt_->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* c) const override {
        if (auto* item = dynamic_cast<const MenuItem*>(c)) c = item->qt();
        if (auto* row = dynamic_cast<const ViewItem*>(c)) c = row->qt();
        // A view's children are its cells and headers: a widget in it (its viewport, a scroll bar)
        // is none of them, which Qt's view would say with a warning each time it is asked.
        if (!live() || (c && view() && c->object() && c->object()->isWidgetType())) return -1;
        return c ? qt_->indexOfChild(c) : -1;
    }
    QString text(QAccessible::Text t) const override { return live() ? qt_->text(t) : QString(); }
    void setText(QAccessible::Text t, const QString& text) override {
        if (!live()) return;
        if (t != QAccessible::Value) {
            qt_->setText(t, text);
        } else if (!refusesEdits(w_)) {
            if (auto* e = qobject_cast<QLineEdit*>(w_)) typed_.on(e).replaceText(0, -1, text);
            else qt_->setText(t, text);
        }
    }
    QRect rect() const override { return live() ? qt_->rect() : QRect(); }
    QAccessible::Role role() const override {
        if (!live()) return QAccessible::NoRole;
        // A stack of pages (a list and its empty state) shows one page at a time, in place: to a
        // reader it is no more than the page it shows, a plain container as every unnamed one is,
        // not a layered pane announced on every screen switch.
        const QAccessible::Role r = qt_->role();
        return r == QAccessible::LayeredPane && qt_->text(QAccessible::Name).isEmpty() ? QAccessible::Client : r;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!live()) {
            s.invalid = true;
            return s;
        }
        s = qt_->state();
        return !s.invisible ? withPlace(s, w_) : s;
    }
    QColor foregroundColor() const override { return live() ? qt_->foregroundColor() : QColor(); }
    QColor backgroundColor() const override { return live() ? qt_->backgroundColor() : QColor(); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (!live()) return nullptr;
        switch (t) {
        case QAccessible::TextInterface:
            return qt_->textInterface() ? static_cast<QAccessibleTextInterface*>(&text_) : nullptr;
        case QAccessible::ActionInterface:
            return qt_->actionInterface() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
        case QAccessible::EditableTextInterface:
            return qt_->editableTextInterface() ? static_cast<QAccessibleEditableTextInterface*>(this) : nullptr;
        case QAccessible::ValueInterface:
            // A date or time box has no number to give (Qt answers 0 in a range of 0 to 0): it is
            // read by its text, the date as shown.
            if (qobject_cast<QDateTimeEdit*>(w_)) return nullptr;
            return qt_->valueInterface() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        case QAccessible::TableInterface:
            return view() && qt_->tableInterface() ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
        default: return qt_->interface_cast(t);
        }
    }
    void virtual_hook(int id, void* data) override {
        if (live()) qt_->virtual_hook(id, data);
    }
    QAccessibleActionInterface* qtActions() const override { return live() ? qt_->actionInterface() : nullptr; }
    const QWidget* windowOf() const override { return w_; }
    QAccessibleInterface* actionsOf() override { return this; }
    // A button is pressed as the kit's own buttons are: Qt's own press clicks it later without
    // looking again (a push button), or at once (a tool button).
    void doAction(const QString& action) override {
        if (QAbstractButton* b = plainButton(); b && action == pressAction()) {
            if (takesPress(b)) pressButton(b);
            return;
        }
        GuardedActions::doAction(action);
    }

    // The text, changed as typing changes it, between places the text has: Qt's editing of a box of
    // several lines takes the offsets on trust (an end of -1 is the text's end).
    void deleteText(int start, int end) override {
        if (auto* qt = editable()) {
            within(start, end);
            qt->deleteText(start, end);
        }
    }
    void insertText(int offset, const QString& text) override {
        if (auto* qt = editable()) {
            int end = offset;
            within(offset, end);
            qt->insertText(offset, text);
        }
    }
    void replaceText(int start, int end, const QString& text) override {
        if (auto* qt = editable()) {
            within(start, end);
            qt->replaceText(start, end, text);
        }
    }

    // The value (a spin box's, a scroll bar's), set only where a user could set it.
    QVariant currentValue() const override { return value() ? value()->currentValue() : QVariant(); }
    void setCurrentValue(const QVariant& v) override {
        if (value() && !refusesEdits(w_)) value()->setCurrentValue(v);
    }
    QVariant maximumValue() const override { return value() ? value()->maximumValue() : QVariant(); }
    QVariant minimumValue() const override { return value() ? value()->minimumValue() : QVariant(); }
    QVariant minimumStepSize() const override { return value() ? value()->minimumStepSize() : QVariant(); }

    // A view's rows and cells, read as Qt reads them; chosen as a click chooses (a click never
    // chooses a column, and takes a row away only where several can be chosen). A row clicked is
    // taken as chosen: what the view does with the click may follow later (a record list's).
    QAccessibleInterface* cellAt(int row, int column) const override { return table() ? guarded(table()->cellAt(row, column)) : nullptr; }
    QAccessibleInterface* caption() const override { return table() ? table()->caption() : nullptr; }
    QAccessibleInterface* summary() const override { return table() ? table()->summary() : nullptr; }
    QString columnDescription(int column) const override { return table() ? table()->columnDescription(column) : QString(); }
    QString rowDescription(int row) const override { return table() ? table()->rowDescription(row) : QString(); }
    int columnCount() const override { return table() ? table()->columnCount() : 0; }
    int rowCount() const override { return table() ? table()->rowCount() : 0; }
    int selectedCellCount() const override { return table() ? table()->selectedCellCount() : 0; }
    int selectedColumnCount() const override { return table() ? table()->selectedColumnCount() : 0; }
    int selectedRowCount() const override { return table() ? table()->selectedRowCount() : 0; }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells = table() ? table()->selectedCells() : QList<QAccessibleInterface*>();
        for (QAccessibleInterface*& c : cells) c = guarded(c);
        return cells;
    }
    QList<int> selectedColumns() const override { return table() ? table()->selectedColumns() : QList<int>(); }
    QList<int> selectedRows() const override { return table() ? table()->selectedRows() : QList<int>(); }
    bool isColumnSelected(int column) const override { return table() && table()->isColumnSelected(column); }
    bool isRowSelected(int row) const override { return table() && table()->isRowSelected(row); }
    bool selectRow(int row) override { return isRowSelected(row) || clickRow(row); }
    bool unselectRow(int row) override { return !isRowSelected(row) || (holdsSeveral(view()) && clickRow(row)); }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        if (!table()) return;
        table()->modelChange(event);
        forgetGoneRows();  // Qt has made its items anew
    }

private:
    QAbstractItemView* view() const { return qobject_cast<QAbstractItemView*>(w_); }
    // A button whose press is a click (not one that opens its menu).
    QAbstractButton* plainButton() const {
        if (auto* b = qobject_cast<QPushButton*>(w_)) return b->menu() ? nullptr : b;
        if (auto* b = qobject_cast<QToolButton*>(w_)) return b->menu() ? nullptr : b;
        return qobject_cast<QAbstractButton*>(w_);
    }
    // Qt's interface while it and the widget are there: a reader reaches this one by its id after
    // the widget has gone (Qt's interface may have gone with it), and Qt's reads the widget unchecked.
    QAccessibleInterface* live() const {
        return w_ && QAccessible::accessibleInterface(qtId_) == qt_ && qt_->isValid() ? qt_ : nullptr;
    }
    QAccessibleTableInterface* table() const { return live() ? qt_->tableInterface() : nullptr; }
    QAccessibleValueInterface* value() const { return live() ? qt_->valueInterface() : nullptr; }
    // Qt's editing of the text where it may be edited; a line box's is typing (LineTyping).
    QAccessibleEditableTextInterface* editable() const {
        if (!live() || refusesEdits(w_)) return nullptr;
        if (auto* e = qobject_cast<QLineEdit*>(w_)) return &typed_.on(e);
        return qt_->editableTextInterface();
    }
    // `start` and `end` brought within the text (a line box's typing does so itself).
    void within(int& start, int& end) const {
        TnAccess::bringWithin(text_.characterCount(), start, end);
    }
    bool clickRow(int row) {
        QAbstractItemView* v = view();
        QAccessibleInterface* first = table() ? table()->cellAt(row, 0) : nullptr;
        return v && first && !TnAccess::blockedByModal(v) && clickIndex(v, indexAt(v, first->rect()), true);
    }
    // A menu item of Qt's (an action) handed out as a MenuItem, one per action; an item of a view
    // as a ViewItem, one per item of Qt's.
    QAccessibleInterface* guarded(QAccessibleInterface* c) const {
        if (!c || c->object()) {
            if (!c || c->object()->isWidgetType() || c->role() != QAccessible::MenuItem) return c;
            QAccessible::Id& id = items_[c->object()];
            auto* item = dynamic_cast<MenuItem*>(QAccessible::accessibleInterface(id));
            if (!item || item->action() != c->object() || item->qt() != c) {
                if (item) QAccessible::deleteAccessibleInterface(id);
                id = QAccessible::registerAccessibleInterface(new MenuItem(w_, c));
            }
            return QAccessible::accessibleInterface(id);
        }
        QAbstractItemView* v = view();
        if (!v || !c->tableCellInterface()) return c;
        const QAccessible::Id qtId = QAccessible::uniqueId(c);
        if (const QAccessible::Id known = rows_.value(qtId)) {
            auto* row = dynamic_cast<ViewItem*>(QAccessible::accessibleInterface(known));
            if (row && row->qt() == c) return row;
            if (row) QAccessible::deleteAccessibleInterface(known);
        }
        // A reader walking a long list meets many rows: those of Qt's items gone go now and then.
        if (rows_.size() >= rowsKept_) {
            forgetGoneRows();
            rowsKept_ = std::max<qsizetype>(64, 2 * rows_.size());
        }
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(new ViewItem(v, c));
        rows_.insert(qtId, id);
        return QAccessible::accessibleInterface(id);
    }
    void forgetGoneRows() const {
        for (auto it = rows_.begin(); it != rows_.end();) {
            auto* row = dynamic_cast<ViewItem*>(QAccessible::accessibleInterface(it.value()));
            if (row && row->qt()) {
                ++it;
                continue;
            }
            if (row) QAccessible::deleteAccessibleInterface(it.value());
            it = rows_.erase(it);
        }
    }
    QPointer<QWidget> w_;
    QAccessibleInterface* qt_;
    QAccessible::Id qtId_;
    mutable QHash<const QObject*, QAccessible::Id> items_;
    mutable QHash<QAccessible::Id, QAccessible::Id> rows_;  // Qt's item of a view: its ViewItem
    mutable qsizetype rowsKept_ = 64;
    mutable LineTyping typed_;
    mutable TnCheckedText text_;
};

QAccessibleInterface* factory(const QString&, QObject* o) {
    if (o && o == qApp) return TnAccess::newApplication();
    if (!o || !o->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(o);
    // A widget on its way out (an event its teardown sends names it) is given none, as Qt gives it
    // none: one made now would stay after the widget, reachable by its id.
    KitWidget* made = nullptr;
    if (auto* a = dynamic_cast<TnAccessible*>(w)) made = new Painted(w, a);
    else if (w->property(kReadsAsNotice).toBool()) made = new ShownNotice(w);
    else if (w->property(kReadsAsText).toBool()) made = new ShownText(w);
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && paintsOwnText(b)) made = new ButtonFace(b);
    if (made && !made->isValid()) {
        delete made;
        return nullptr;
    }
    if (made) return made;
    // Any other widget: Qt's interface (asked for while this factory steps aside for the widget),
    // told where it stands.
    static QList<const QObject*> askingQt;
    if (askingQt.contains(o)) return nullptr;
    askingQt.append(o);
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(w);
    askingQt.removeOne(o);
    return qt ? new Placed(w, qt) : nullptr;
}
}  // namespace

void TnAccess::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
    answerRefusalsOnTheBus();
}

namespace {
// Shown, in a window shown (a window closed by hiding it keeps its controls). A menu's commands are
// reached whether it is open or not, as their keys reach them, while what it opens from is shown.
bool shown(const QWidget* w) {
    if (w->isVisible()) return true;
    if (!qobject_cast<const QMenu*>(w)) return false;
    return !w->parentWidget() || shown(w->parentWidget());
}
}  // namespace

bool TnAccess::takesPress(const QWidget* w) { return w && w->isEnabled() && !blockedByModal(w) && shown(w); }

bool TnAccess::refusesEdits(const QWidget* w) {
    if (!w || !w->isEnabled() || blockedByModal(w)) return true;
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return e->isReadOnly();
    if (auto* e = qobject_cast<const QAbstractSpinBox*>(w)) return e->isReadOnly();
    return false;
}

void TnAccess::valueChanged(QWidget* w) {
    if (!QAccessible::isActive()) return;
    auto* a = dynamic_cast<TnAccessible*>(w);
    QAccessibleValueChangeEvent e(w, a ? a->accessibleValue() : QString());
    QAccessible::updateAccessibility(&e);
}

namespace {
std::function<void(QWidget*, QAccessible::Event, int)>& witness() {
    static std::function<void(QWidget*, QAccessible::Event, int)> w;
    return w;
}
}  // namespace

void TnAccess::tell(QWidget* w, QAccessible::Event type, int item) {
    QAccessibleEvent e(w, type);
    e.setChild(item);
    QAccessible::updateAccessibility(&e);
    if (witness()) witness()(w, type, item);
}

void TnAccess::setWitness(std::function<void(QWidget*, QAccessible::Event, int)> w) { witness() = std::move(w); }

QRect TnAccess::visiblePart(const QWidget* w) {
    if (!w->isVisible()) return {};
    // Each parent clips, up to the widget's window and never past it (a window with a parent, a
    // dialog or a menu, is its own top). `offset` is where the widget stands in the parent.
    QRect r = w->rect();
    QPoint offset;
    for (const QWidget* c = w; !c->isWindow() && c->parentWidget() && !r.isEmpty(); c = c->parentWidget()) {
        offset += c->pos();
        r &= c->parentWidget()->rect().translated(-offset);
    }
    return r;
}

namespace {
// Whether `inner` is `outer`, lies in it or was opened from it (a dialog or menu of it, at any
// depth).
bool openedFrom(const QWidget* inner, const QWidget* outer) {
    for (const QWidget* p = inner; p; p = p->parentWidget())
        if (p == outer) return true;
    return false;
}
}  // namespace

bool TnAccess::blockedByModal(const QWidget* w) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !w) return false;
    if (openedFrom(w, modal)) return false;  // in the modal window or in one opened over it
    if (modal->windowModality() == Qt::ApplicationModal) return true;
    // A window-modal one blocks the windows it was opened from and what they opened (a menu).
    for (const QWidget* p = modal->parentWidget(); p; p = p->parentWidget())
        if (openedFrom(w, p)) return true;
    return false;
}

void TnAccess::readAsText(QWidget* w, const QString& text) {
    if (!w->property(kReadsAsText).toBool()) {
        w->setProperty(kReadsAsText, true);
        // An interface made before (a plain filler) gives way to the label's.
        if (QAccessible::isActive())
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w); i && i->role() != QAccessible::StaticText)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
    }
    if (w->accessibleName() != text) w->setAccessibleName(text);
}

void TnAccess::readAsOneOfRow(QAbstractButton* b) { b->setProperty(kOneOfRow, true); }

void TnAccess::readAsNotice(QWidget* w, const QString& text) {
    if (!w->property(kReadsAsNotice).toBool()) {
        w->setProperty(kReadsAsNotice, true);
        // An interface made before (a label's) gives way to the notification's.
        if (QAccessible::isActive())
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w); i && i->role() != QAccessible::Notification)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
    }
    if (w->accessibleName() == text) return;
    w->setAccessibleName(text);
    // Qt tells a showing only as the widget comes on screen; new words on one shown already are
    // told as a showing too, which is what a reader speaks a notification on.
    if (!text.isEmpty() && w->isVisible()) {
        QAccessibleEvent shown(w, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

void TnAccess::untold(const std::function<void()>& move) {
    // A handler, while it is installed, takes every event Qt would pass on to a listening reader.
    const QAccessible::UpdateHandler was = QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
    move();
    QAccessible::installUpdateHandler(was);
}

bool TnAccess::scrolledAway(const QWidget* w) { return w->isVisible() && visiblePart(w).isEmpty(); }
