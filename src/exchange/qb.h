#pragma once
// The accountant's files: two IIF files (receivables and payables, for the desktop edition of the
// accounting program) and four CSV files (customers, vendors, payments, job cost, for its online
// edition), made from the current company's records. No state and no interface: the export
// screen asks for a folder and calls exportAll().
#include <QString>
#include <QStringList>
#include <optional>

class DB;
class TnProgress;

namespace QB {
// The six files, in the order they are written.
const QStringList& fileNames();

// A stored date ("yyyy-MM-dd", anything after the tenth character ignored) as "MM/dd/yyyy" with
// plain digits; "" when the text is empty or not a date.
QString d(const QString& stored);
// Whole cents as dollars with two decimals, "-" first when negative, nothing else: -500 -> "-5.00".
QString money(qint64 cents);
// An IIF text cell: tabs, line feeds and carriage returns become spaces, so a typed value can
// neither shift a column nor start a line of its own in the accountant's books.
QString clean(const QString& cell);

// The texts of the files. `project`: one project id, or none for every project of the company.
// With `progress`, each steps it as it goes and stops early once it is cancelled (the text is then
// incomplete and not to be used). A record with an amount beyond the range (it reads "Too large")
// stops it too: `tooLarge` (when given and still empty) gets the message naming that record.
QString invoicesIIF(const DB& db, const std::optional<QString>& project, TnProgress* progress = nullptr,
                    QString* tooLarge = nullptr);
QString billsIIF(const DB& db, const std::optional<QString>& project, TnProgress* progress = nullptr,
                 QString* tooLarge = nullptr);
QString contactsCSV(const DB& db, const QStringList& types, TnProgress* progress = nullptr);  // never scoped
QString paymentsCSV(const DB& db, const std::optional<QString>& project, TnProgress* progress = nullptr,
                    QString* tooLarge = nullptr);
QString jobCostCSV(const DB& db, const std::optional<QString>& project, TnProgress* progress = nullptr,
                   QString* tooLarge = nullptr);

// Builds and writes the six files into `folder` (which must exist), each just after the one
// before and each whole (beside its place, then all six put over any files of those names as one
// set once all are written). Stops at the first file that cannot be written and returns why; no
// file is put in place, and the folder keeps what it held (a file that could not give way to the
// one it replaced is named, with where the earlier one is kept). A record with an amount too large
// to export puts no file in place and is named in what it returns. "" when all six were written; `unconfirmed` then gets the note of the
// first whose folder the disk did not confirm (SaveFile::unconfirmed()). Cancelled through
// `progress`: "", and no file is put in place.
QString exportAll(const DB& db, const QString& folder, const std::optional<QString>& project,
                  TnProgress* progress = nullptr, QString* unconfirmed = nullptr);
}  // namespace QB
