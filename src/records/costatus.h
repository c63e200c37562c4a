#pragma once
// A change order's schedule-of-values line, and what pay applications billed on it, leaves every
// application when the order stops being an approved owner order in its project: taken out of
// Approved, made a sub order, moved to another project or deleted. The record editor's status and
// type fields, its project picker, its delete button and the change-order panel's status buttons
// all ask first while applications bill on the line, as deleting a billed line does.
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
// The same before field `key` of the order is written `value`: "status" as above, "kind" when an
// owner order is made another type. None for other fields.
std::optional<TnSystem::Confirmation> fieldQuestion(const DB& db, const QString& coId, const QString& key,
                                                    const QString& value);
// The same before the order is moved to project `projectId` (none when it stays where it is).
std::optional<TnSystem::Confirmation> moveQuestion(const DB& db, const QString& coId, const QString& projectId);
// The same before the order is deleted: its line goes with it for good. Also asked for an order out
// of Approved (or a sub order) while applications bill on the line it remembers: that line and its
// amounts, waiting to come back with the order, go for good too. Applications of a project the
// order was moved from count as well: moved back, the order brings their amounts back.
std::optional<TnSystem::Confirmation> deleteQuestion(const DB& db, const QString& coId);
// Asks that question, when there is one, through TnSystem::confirm: true when the status may be
// written. False too when `parent` goes while the question is open.
bool mayChange(QWidget* parent, const QString& coId, const QString& status);
// As mayChange, for field `key` (fieldQuestion) and for a move (moveQuestion).
bool mayWrite(QWidget* parent, const QString& coId, const QString& key, const QString& value);
bool mayMove(QWidget* parent, const QString& coId, const QString& projectId);

}  // namespace COStatus
