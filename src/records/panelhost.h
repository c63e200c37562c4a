#pragma once
// The per-module panels of the record editor, behind one small interface.
//
// The record editor (editor.h) places, in its scrolling column:
//   the project picker, one caption + FieldEditor per field,
//   RecordPanels::above(...)   between the fields and the line items,
//   the LinesEditor            (modules with a line kind only),
//   RecordPanels::below(...)   after the line items.
//
// Contract for the implementer (the panels, in panels*.cpp):
// - Each function returns a new widget parented to `parent`, or nullptr when the module has no panel
//   in that place (the editor then shows nothing there). The editor owns the widget and deletes it
//   with deleteLater when it goes away; it builds it once per editor panel (the editor's identity is
//   the record id), never per store change.
// - The widget refreshes itself in place from DB::shared() (recsChanged, coalesced with a
//   TnCoalescer, or through RecWatch) and from TnUI's appearance-changed signal; it keeps no copy of the record
//   and re-reads it by `recId` before each write. It must never reset an editor the user is typing in.
// - A panel whose record is not in the store shows nothing (an empty widget is fine).
// - `photos` is the photo strip of one record (daily logs, punch list, safety); above() of those
//   modules returns it (or a widget holding it); it is declared here so other screens can reuse it.
//
// Until the panels land, panelhost_default.cpp defines these functions as returning nullptr.
// Whoever implements them in panels*.cpp: delete src/records/panelhost_default.cpp in the same commit
// (otherwise the link has duplicate symbols).
#include <QString>

class QWidget;
struct ModuleDef;

namespace RecordPanels {
// Module panel above the line items: project summary, document editor, photos, waiver wording,
// compliance notice, timecard hours, unit-price progress, assembly adder.
QWidget* above(const ModuleDef& m, const QString& recId, QWidget* parent);
// Module totals and actions below the line items: estimate / assembly / change-order / invoice /
// purchase-order totals, proposal and budget actions, change-order status buttons, bid leveling.
QWidget* below(const ModuleDef& m, const QString& recId, QWidget* parent);
// The photo strip of one record (the record with id `ownerId`).
QWidget* photos(const QString& ownerId, QWidget* parent);
}
