#pragma once
// What a screen reader is told about the controls that paint themselves. Qt's own widgets bring
// their accessibility with them, and what a reader does to them is done as the user does it: text
// set in a line box goes in as typed (its owner stores it), a row of a list, table or tree is
// pressed as it is clicked, and nothing is pressed, set or chosen on a window a modal window
// blocks. A press, a toggle or a menu's command is carried out after the call has answered (what
// it opens would otherwise keep the reader waiting until it closed), if a click would still reach
// the control then. A control drawn by hand says here what it is (its role), what it holds and,
// for a list or a choice among a few, its items. The kit's one factory (installed with the
// application's look) reads it, and names every button that paints its own text by that text as
// written ("&" included), its tooltip becoming its description. A choice reads as a combo box
// does: its value as its text, its items in a list inside it. A switch reads as a check box.
#include <QAccessible>
#include <QRect>
#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;

class TnAccessible {
public:
    virtual ~TnAccessible() = default;
    // What the control is: a combo box, a list, a chart…
    virtual QAccessible::Role accessibleRole() const = 0;
    // What it holds, as shown (a choice's label, the chosen segment). Its name is the widget's
    // accessible name.
    virtual QString accessibleValue() const { return {}; }
    // Its items, for a list or a choice among a few: how many, each one's name and place (in the
    // control's coordinates), and whether it is the chosen one.
    virtual int accessibleItemCount() const { return 0; }
    virtual QString accessibleItemName(int) const { return {}; }
    virtual QRect accessibleItemRect(int) const { return {}; }
    virtual bool accessibleItemChosen(int) const { return false; }
    virtual QAccessible::Role accessibleItemRole() const { return QAccessible::ListItem; }
    // A choice (a combo box): opens its menu, as a click does. A screen reader that asks for the
    // menu is answered first; the menu opens after.
    virtual void accessibleOpen() {}
};

namespace TnAccess {
// The factory, once per application.
void install();
// Tells a listening screen reader that a control's value (and so its chosen item) changed.
void valueChanged(QWidget* w);
// Tells a listening screen reader of a change at one item of a control: the keyboard went to it
// (QAccessible::Focus), it was chosen (Selection) or left (SelectionRemove).
void tell(QWidget* w, QAccessible::Event type, int item);
// Tests: a witness of every telling, the item's own (Qt passes them on only while a screen reader
// listens, which a test's platform never says). Null to stop.
void setWitness(std::function<void(QWidget* w, QAccessible::Event type, int item)> witness);
// True when none of the widget can be seen: scrolled out of its scroll area or hidden under a
// parent's edge. A screen reader is told it is not showing.
bool scrolledAway(const QWidget* w);
// The part of the widget that can be seen, in its own coordinates (empty when none).
QRect visiblePart(const QWidget* w);
// True while a modal window (a question, a sheet) blocks the widget's window: an assistive tool's
// press there does nothing, as a click does nothing.
bool blockedByModal(const QWidget* w);
// True when a click would reach the widget now: it is there, shown, enabled, and no modal window
// blocks its window (a menu's commands are reached while it is closed). What a reader presses is
// carried out only then.
bool takesPress(const QWidget* w);
// True when a change a screen reader asks of the widget's text or value is refused, as typing
// there is: it cannot be edited (disabled, read-only) or a modal window blocks its window.
bool refusesEdits(const QWidget* w);
// From the moment Qt's bridge to the accessibility bus is up (a screen reader came): every call
// there is checked against what its method takes (one that does not fit is answered InvalidArgs),
// GetAll is answered property by property, a change of text that refusesEdits() refuses is
// answered as not made, and a value set it refuses is answered as the bridge answers a set, the
// reader then told the value kept. Qt's own interfaces for such changes return nothing, and its
// bridge answers every one as made. Called by install().
void answerRefusalsOnTheBus();
// A widget that paints a text of its own (a figure, a code in a table) reads as a label: `text`
// is what a screen reader says of it.
void readAsText(QWidget* w, const QString& text);
// A checkable button that paints its own face and is lit as the one chosen of its row (a change
// order's status, a finish): a screen reader meets a radio button, and hears it selected as it is
// pressed (a plain button's checked state it does not speak).
void readAsOneOfRow(QAbstractButton* b);
// A message shown in place when a value is refused or a status changes (a refusal under a box, a
// notice that a record is locked): a screen reader meets it as a notification, whose showing it
// speaks, named `text`. Given other words while it is shown, its showing is told again: what a
// sighted user sees appear is heard as it appears, wherever the keyboard is.
void readAsNotice(QWidget* w, const QString& text);
// Runs `move`, a move of the keyboard that a screen reader is not to be told of (Qt tells it of
// every focus change at once): a control that goes, or one the keyboard only waits on, would be
// announced and then be gone or hidden.
void untold(const std::function<void()>& move);
// The part of `text` a screen reader reads at `offset` by `boundary` (a character, a word with what
// follows it up to the next, a sentence, a line with its line feed, the whole text), or the part
// before or after that one: its text, and where it starts and ends. At the text's end it is the
// last part; outside the text (past its end, below 0) and before the first or after the last part
// there is none: an empty text at -1 (in an empty text, at 0). Every text the kit describes is read
// by this.
enum class TextSide { Before, At, After };
QString textPart(const QString& text, int offset, QAccessible::TextBoundaryType boundary, TextSide side, int* start,
                 int* end);
// The same part of the text of any object's text interface, as the kit reads it (a box of several
// lines by the lines it shows).
QString readText(QAccessibleTextInterface* t, int offset, QAccessible::TextBoundaryType boundary, TextSide side,
                 int* start, int* end);
// `start` and `end` brought within a text of `length` characters, the end not before the start;
// an end below 0 is the text's end.
void bringWithin(int length, int& start, int& end);
}  // namespace TnAccess
