#pragma once
// Where the keyboard goes: into a screen as it comes on (to the control a user starts with there,
// the screen's record list or its first field, never the window's chrome around it), through rows
// made after the controls around them, in the order they are shown, and on to what replaces the
// part of a screen that held it.
#include <QList>

class QWidget;

namespace FocusOrder {
// Names the control of `screen` (or of a part of it) that takes the keyboard when it opens.
void declare(QWidget* screen, QWidget* control);
// The control declared in `screen` or in a part of it while it can take the keyboard, else the
// first shown control inside `screen` that can, in reading order (top to bottom, left to right);
// nullptr when there is none.
QWidget* first(QWidget* screen);
// The shown controls inside `within` that Tab stops at, as they are read: lines from the top, each
// from the left.
QList<QWidget*> inReadingOrder(QWidget* within);
// Gives that control the keyboard once the screen is laid out, with the top left of `top` (the
// screen's title, or the frame around it) in view, and the control too where both fit; false when
// the screen has none.
bool give(QWidget* screen, QWidget* top = nullptr);
// Tab walks `rows` (each row and the controls in it) in their order, right where `holder` (the
// widget they stand in) comes in the window's Tab order: rows made after the controls below them
// would otherwise come after those controls.
void tabThrough(QWidget* holder, const QList<QWidget*>& rows);
// The rows to try, in turn, for the keyboard after the row at `at` went: the one that took its
// place and those after it, then those before it, nearest first.
QList<QWidget*> around(const QList<QWidget*>& rows, qsizetype at);

// Keeps the keyboard with the user while a part of a screen is made anew (a project chosen, a row
// deleted, the zoom changed). Told of each part before it is hidden or deleted, it takes the
// keyboard out of the part that holds it: hiding that part would pass the keyboard on to the
// window's first control, deleting it would leave it nowhere. to() then gives it to the new
// content. An editor the user is typing in elsewhere keeps the keyboard: the handover is due only
// when the keyboard was in a part that went, or was nowhere in the active window. Typing never
// goes on into another record: from a text box that went, the keyboard goes to no other text box
// while the new content has another control. The part going is not announced to a screen reader
// as the keyboard leaves it.
class Handover {
public:
    Handover() = default;
    explicit Handover(QWidget* going) { note(going); }
    // True when the handover became due with `going`: the part that held the keyboard (or the first
    // noted while the keyboard was nowhere), whose place the new content takes.
    bool note(QWidget* going);
    // Notes `going`, hides it and deletes it later (never inside its own signal); null is nothing.
    bool drop(QWidget* going);
    bool due() const { return due_; }
    // Gives the keyboard to the first of `candidates` that can take it (a candidate that is a
    // control itself, else its declared or first control), once laid out, and brings it into view
    // (with `top`, as give() does, where both fit). Once; false when not due or none can.
    bool to(const QList<QWidget*>& candidates, QWidget* top = nullptr);

private:
    bool due_ = false;
    bool typing_ = false;
};
}  // namespace FocusOrder
