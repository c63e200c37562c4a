#pragma once
// Comma-separated text of tables: "," between cells, CR LF after every row (the last too), a cell
// in double quotes (inner quotes doubled) when it holds a comma, a double quote, a line feed or a
// carriage return anywhere, so every reader sees the same rows and cells.
#include <QList>
#include <QString>
#include <QStringList>

namespace CSV {
// The CSV text of the rows; rows keep their own numbers of cells.
QString text(const QList<QStringList>& rows);
// Appends one cell as text() writes it, quoted when it must be; the caller puts the commas and the
// CR LF (for tables too large to hold as lists of rows first).
void appendCell(QString& out, QStringView cell);
// Asks for a file (the name + ".csv") and writes the text there whole, in UTF-8 without a
// byte-order mark, through a temporary file; a failure is said in a warning and an old file stays.
// Nothing is opened or shown afterwards.
void save(const QList<QStringList>& rows, const QString& name);
// The writing step of save: false with the reason when the file could not be written; true with
// the note of SaveFile::unconfirmed() in `error` (else it is emptied).
bool write(const QList<QStringList>& rows, const QString& path, QString* error = nullptr);
}  // namespace CSV
