#pragma once
// Where the keyboard goes: into a screen as it comes on (to the control a user starts with there,
// the screen's record list or its first field, never the window's chrome around it), and through
// rows made after the controls around them, in the order they are shown.
#include <QList>

class QWidget;

namespace FocusOrder {
// Names the control of `screen` that takes the keyboard when the screen opens.
void declare(QWidget* screen, QWidget* control);
// The declared control while it can take the keyboard, else the first control in Tab order inside
// `screen` that can; nullptr when there is none.
QWidget* first(QWidget* screen);
// Gives that control the keyboard; false when the screen has none.
bool give(QWidget* screen);
// Tab walks `rows` (each row and the controls in it) in their order, right where `holder` (the
// widget they stand in) comes in the window's Tab order: rows made after the controls below them
// would otherwise come after those controls.
void tabThrough(QWidget* holder, const QList<QWidget*>& rows);
}  // namespace FocusOrder
