#pragma once
// Everything the screens draw with.
//
// How a screen uses the kit:
//   - Lengths: every length of the interface is given at 100 % and passed through tnLen(x) (x zoom);
//     hairlines (1 px borders) stay fixed. Fonts: tnFont(size, TnWeight::bold, TnDesign::Rounded)
//     and tnMono(size, weight); sizes are logical pixels at 100 % (the kit converts to points).
//   - Re-applying: put font, margin, spacing and size settings in one lambda and register it with
//     tnOnAppearance(this, [this] { ... }); it runs now and after every change of finish or zoom.
//     Colours come from tnTheme() at paint time (or in that lambda for palettes).
//   - Windows: kovaRoot(window) paints the finish's background gradient and keeps the palette;
//     TnUI::shared().applyPalette() once at launch sets Fusion, the dark palette and the zoomed
//     application font, and keeps them current; it also installs what screen readers are told of
//     the painted controls (tnaccess.h) and names Qt's symbol-only buttons by their tooltips. tnClosesWithKeys(window) makes a secondary window close with
//     Escape and Ctrl+W.
//   - Symbols: TnIcon::paint / pixmap / icon with a symbol name ("printer.fill") and a size at 100 %.
//   - Surfaces: TnPanel(radius, padding) and TnWell(radius) hold content in body(); a shadow or glow
//     reaching outside a widget is painted by its parent (TnHalo), never by a graphics effect.
//   - Menus: TnMenus::addViewMenu(menuBar) and TnMenus::addHelpMenu(menuBar, appName); help pages
//     go into TnHelpWindow::pages() before the first TnHelpWindow::show(id).
//   - Failures: TnAlert::show(title, message) from any thread; TnAlert::serveStoreFailures(DB::shared())
//     once at launch. A notice that is no warning (where a saved file went): TnAlert::notice.
//   - Screen readers: tnNameInput(input, caption) names an input by the caption beside it; a control
//     drawn by hand derives from TnAccessible to say its role, value and items.
//   - Lists of rows drawn by hand: lay the rows out on a TnKeyList and tell it their keys and names;
//     it is the list's Tab stop, moves with the arrows, opens with Return and reads as a list.
//   - A row just added ("Add Line"): tnFocusNewRow(its first field) gives it the keyboard, in view.
#include "tnabout.h"
#include "tncontrols.h"
#include "tnhelp.h"
#include "tnicon.h"
#include "tnkeylist.h"
#include "tnmenus.h"
#include "tnpaint.h"
#include "tnui.h"
#include "tnwidgets.h"
