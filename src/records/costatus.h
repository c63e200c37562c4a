#pragma once
// Taking a change order out of Approved while pay applications bill on its schedule-of-values line
// takes that line, and what was billed on it, off every application until the order is approved
// again: the record editor's status field and the change-order panel's status buttons both ask
// first, as deleting a billed line does.
#include "kit/tnsystem.h"
#include <QString>
#include <optional>

class DB;
class QWidget;

namespace COStatus {

// The question to ask before change order `coId` is given `status`: when it is approved with its
// line, the new status is another one and applications bill a non-zero amount on the line (the
// amount and the applications named, Cancel the default). None otherwise.
std::optional<TnSystem::Confirmation> question(const DB& db, const QString& coId, const QString& status);
// Asks that question, when there is one, through TnSystem::confirm: true when the status may be
// written. False too when `parent` goes while the question is open.
bool mayChange(QWidget* parent, const QString& coId, const QString& status);

}  // namespace COStatus
