#pragma once
// The View and Help menu commands of the kit. The application makes the menu bar; these fill in
// the kit's items. Every action has an application-wide shortcut, so it works in any window.
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QApplication;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;

// The text of a menu item or action made from data (a record's name, a module title, a finish
// name): every "&" doubled, so that Qt shows it as written instead of taking the next letter as
// a keyboard mnemonic ("Team & Roles" stays "Team & Roles", not "Team _Roles"). Every QMenu,
// QAction or menu-bar entry whose text is not a fixed literal goes through it. A text of more than
// menuChars characters is cut to them, with "…".
inline constexpr qsizetype menuChars = 200;
QString tnMenuText(const QString& text);

// The one menu look of the application (panel ground, finish text, accent selection, visible
// dividers) in the current finish and zoom. TnUI::applyPalette puts it on every QMenu of the
// application as it is first shown and keeps it current, so no screen needs to call it.
void tnStyleMenu(QMenu* menu);

// An entry whose choice replaces what has the keyboard: another screen, company, project or user.
// Chosen in its open menu (Return, Enter or Space on it, or a click), `run` is carried out while the
// menu is still open. As a menu closes, Qt hands the keyboard back to the control that had it and
// tells a screen reader so at once, before anything the entry does has run: that control would be
// announced and go an instant later, or be announced under the name it is about to lose. Run first,
// the entry has already put the keyboard where it goes on; Qt's own trigger after the menu closed
// does nothing more. Triggered any other way (its shortcut, a screen reader's press) it runs once,
// as any entry does.
QAction* tnAddReplacingEntry(QMenu* menu, const QString& text, std::function<void()> run);

// A menu that opens while the keys are in use (Space or Return on a button, a chip or a tool button
// that opens it, a menu key) opens on an item, as the menu bar's menus do from the keyboard: its
// checked item, else its first that can be chosen. Up and Down go on from there, and a screen reader
// hears that item as the menu opens. A menu opened by the mouse opens as it does, on none; one
// that opens on an item of its own choosing (a choice's current one) keeps it. Once per application.
void tnMenusOpenOnAnItem(QApplication* app);

namespace TnMenus {
// Adds to `view`: "Zoom In", "Zoom Out", "Actual Size (100%)" with the zoom keys below, the
// live zoom label "Interface Zoom: N%", a divider, the "Theme" submenu (one checkable item per
// finish), a divider.
void addViewCommands(QMenu* view);
// Fills `help`: "<app> Help" (Ctrl+? and Ctrl+Shift+/), "Quick Start", "Keyboard Shortcuts",
// a divider, "Visit Tarnwick Software Online", and, since there is no application menu here, a
// divider and "About <app>" at the end.
void addHelpCommands(QMenu* help, const QString& appName);
// The zoom keys, the same in every window: in Ctrl+= and Ctrl++, out Ctrl+-, the actual size
// Ctrl+0; the keypad's + and - with Ctrl count as their twins on the main keys.
enum class ZoomKey { none, in, out, actual };
QList<QKeySequence> zoomKeys(ZoomKey k);
// Which zoom command a key press is.
ZoomKey zoomKeyOf(const QKeyEvent* e);
// Convenience: new "View" and "Help" menus on a menu bar, filled as above.
QMenu* addViewMenu(QMenuBar* bar);
QMenu* addHelpMenu(QMenuBar* bar, const QString& appName);
// The zoom label's text for a zoom factor: "Interface Zoom: 125%".
QString zoomLabel(double zoom);
// Opens the maker's website in the default browser.
void openWebsite();
}  // namespace TnMenus
