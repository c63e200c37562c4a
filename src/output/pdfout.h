#pragma once
// HTML page builders of the printouts and the save-as-PDF path. Every value put into a page is
// escaped ("&", "<", ">" and quotes); callers hand over display texts, already formatted.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace PDFOut {
// Text escaped for HTML content and attributes.
QString esc(const QString& text);
// The shared page header: the title and, when given, the project line under it.
QString header(const QString& title, const QString& project = {});
// "Printed " and today's date in the medium style.
QString dateLine();
// A table: one header row, then the rows (cells beyond the headers are dropped).
QString table(const QStringList& headers, const QList<QStringList>& rows);
// A whole HTML page around a body, black on white.
QString page(const QString& title, const QString& body);
// The list log of a module: header, date line, table and the count line ("1 record", "3 records").
QString listPage(const QString& title, const QString& project, const QStringList& headers,
                 const QList<QStringList>& rows);
// A plain record page: header and a two-column table of labels and values.
QString recordPage(const QString& title, const QString& project, const QList<QPair<QString, QString>>& fields);
// Writes an HTML page as a PDF file; false when the file cannot be written.
bool writePDF(const QString& html, const QString& path);
}  // namespace PDFOut
