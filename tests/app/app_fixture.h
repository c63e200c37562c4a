#pragma once
// Shared set-up of the shell's tests: temporary data and settings folders, the kit's look.
#include <QAccessible>
#include <QString>
#include <QStringList>

namespace AppFixture {
// Points XDG_DATA_HOME, XDG_CONFIG_HOME and HOME at a fresh temporary folder; call before anything
// opens the store or the settings.
void isolate();
// The kit's palette and fonts on the application (after the QApplication exists).
void applyLook();
// Every file and folder under dir (hidden ones too) with its size and modification time, sorted.
QStringList snapshot(const QString& dir);
// Runs pending zero-time timers (coalesced refreshes) a few times.
void settle();
// Switches on Qt's accessibility as a screen reader's arrival does, and has `handler` told of every
// event Qt would send to it (null: no longer). QAccessible::setActive alone switches nothing on:
// without this, a handler is never called.
void hearAccessibility(QAccessible::UpdateHandler handler);
}
