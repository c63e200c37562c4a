#pragma once
// The application as a screen reader walks it from the top: its windows as Qt lists them, and
// every menu open on its own (popped up from a control, not from the menu bar nor as a submenu).
// The kit's accessibility factory hands it out.
class QAccessibleInterface;

namespace TnAccess {
// The application's interface.
QAccessibleInterface* newApplication();
}  // namespace TnAccess
