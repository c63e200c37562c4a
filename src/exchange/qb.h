#pragma once
// The accountant's files: two IIF files (receivables and payables, for the desktop edition of the
// accounting program) and four CSV files (customers, vendors, payments, job cost, for its online
// edition), made from the current company's records. No state and no interface: the export
// screen asks for a folder and calls exportAll().
#include <QString>
#include <QStringList>
#include <optional>

class DB;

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
QString invoicesIIF(const DB& db, const std::optional<QString>& project);
QString billsIIF(const DB& db, const std::optional<QString>& project);
QString contactsCSV(const DB& db, const QStringList& types);  // contacts are never scoped
QString paymentsCSV(const DB& db, const std::optional<QString>& project);
QString jobCostCSV(const DB& db, const std::optional<QString>& project);

// Builds and writes the six files into `folder` (which must exist), each just before it is
// written and each whole (temporary file, then renamed over any file of that name). Stops at the
// first file that cannot be written and returns why; files written before it stay. "" when all
// six were written.
QString exportAll(const DB& db, const QString& folder, const std::optional<QString>& project);
}  // namespace QB
