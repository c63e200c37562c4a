#pragma once
// Plan sheets: one "plan_sheet" record per drawing and revision, each with its own stored PDF copy.
// Filing sheets from files, filing a new revision, the sheet order, the selected sheet and the
// print source of the selected sheet.
#include "output/printcenter.h"
#include "store/rec.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DB;
class Nav;

namespace PlanSheets {

// The disciplines a sheet can carry, in the order the screen offers them.
const QStringList& disciplines();

// A file name's base split into a sheet number and title: "A-101 Floor Plan" gives {"A-101",
// "Floor Plan"}. None when the base does not start with a word holding a digit followed by a title.
std::optional<std::pair<QString, QString>> splitName(const QString& base);
// The generated number of the n-th sheet of a project: "S-01", "S-10", "S-123".
QString generatedNumber(qint64 n);

// True unless the sheet's status is exactly "Superseded".
bool isCurrent(const Rec& sheet);
// Sheets in sheet order: by number (canonical form, compared by code point), then by version as an
// integer; otherwise as given.
void sortSheets(QList<Rec>& sheets);
// A project's sheets (current company, any status) in sheet order.
QList<Rec> sheetsOf(const DB& db, const QString& projectId);
// The selected sheet among a project's sheets (in sheet order): the one the selection names, if it
// belongs to the project, else the first current sheet, else none.
std::optional<Rec> selected(const QList<Rec>& sheets, const QString& projectId, const QString& selection);

// The print caption of a sheet: "A-101 Floor Plan · Rev 0 · <project> · <date>".
QString caption(const Rec& sheet, const Rec& project);
// The stored PDF copy of a sheet ("" when the sheet names none).
QString filePath(const DB& db, const Rec& sheet);

// Files the chosen files as new sheets of the project, selecting the last one filed. A file that is
// not named .pdf, or that cannot be copied, is skipped; the refused files are returned, each as its
// name with the reason ("Site.pdf (No space left on device)").
QStringList addSheets(DB& db, Nav& nav, const Rec& project, const QStringList& files);
// Files a file as the next revision of the sheet's number, superseding every current revision of
// that number in the project. False when the file could not be copied (nothing changes), with the
// reason in `why`.
bool newVersion(DB& db, Nav& nav, const Rec& sheet, const QString& file, QString* why = nullptr);

// The print source of the project's selected sheet.
std::optional<PrintSource> sheetSource(const DB& db, const Nav& nav, const Rec& project);

// True when a file name ends in ".pdf" in any letter case.
bool namedPdf(const QString& path);

}  // namespace PlanSheets
