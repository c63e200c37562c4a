#pragma once
// HTML page builders of the printouts and the save-as-PDF road.
//
// A page is one HTML text built by appending the pieces below in order: header, then (for a
// report) the date line, then the body. The credit paragraph is added on output only. Free-text
// values are escaped ("&", "<", ">"); texts the system formats itself (money, dates, numbers)
// go in as they are.
#include "store/rec.h"
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QTextDocument;
struct ModuleDef;

namespace PDFOut {
// "&" then "<" then ">" replaced by their entities; quotes and apostrophes stay.
QString esc(const QString& text);
// The standard header of every page: logo cell (when the company has a logo), company name,
// address and phone on the left; title and the project's number, name and address on the right.
QString header(const QString& title, const std::optional<Rec>& project = std::nullopt);
// A bordered full-width table: a header row on #e8e8ee, then each row with exactly its own cells.
// `right` holds the zero-based columns aligned right; `pt` sets every cell's font size. A cell
// holding a figure (isFigure) never wraps, so an amount is never split over two lines.
QString table(const QStringList& headers, const QList<QStringList>& rows, const QSet<int>& right = {},
              std::optional<double> pt = std::nullopt);
// The paragraph that ends every printed or saved HTML page, naming the program and its website.
QString credit();
// True for one figure as the printouts write it: money ("-$1,234.56"), a percent, a plain number.
bool isFigure(const QString& text);

// A title made a file's base name: "Document" when empty, "/" (which no file name may hold)
// becomes "-" ("G702 / G703" gives "G702 - G703"), line breaks become spaces, and a title longer
// than 80 characters is cut there with "…" (a file name holds at most 255 bytes).
QString fileBase(const QString& name);
// The save panel for a file of that base name (cleaned by fileBase) and extension (no point).
// The chosen path, or "" when cancelled.
QString ask(const QString& name, const QString& ext);
// Writes the rich text as paged PDF (US Letter portrait, the saved-file footer) into the file,
// through a temporary file renamed only when every page was written. False with the reason in
// `error` when the file could not be written; an old file is then left as it was. True with the
// note of SaveFile::unconfirmed() in `error` (else it is emptied).
bool write(const QTextDocument& text, const QString& path, QString* error = nullptr);
// Asks for a PDF file, writes the rich text and opens the file; a failure is said in a warning.
void save(const QTextDocument& text, const QString& name);
// Asks for a .docx file and writes the rich text as a Word document (not opened afterwards); a
// failure is said in a warning and leaves an old file as it was.
void saveWord(const QTextDocument& text, const QString& name);
// Adds the credit paragraph to the page, turns it into rich text and saves it as PDF; a page of
// many figure columns asks for landscape so that no amount is split over two lines.
void saveHTML(const QString& html, const QString& name, bool landscape = false);

// The record printout: print-job title ("documents": the record's title; else the module title, a
// space and the first non-empty of number, date and title), the page, and the PDF button's save.
QString recordTitle(const ModuleDef& m, const Rec& r);
QString recordHTML(const ModuleDef& m, const Rec& r);
void record(const ModuleDef& m, const Rec& r);
// The estimate's client proposal: the page (markup folded into the line amounts) and its save.
QString proposalHTML(const Rec& estimate);
void proposal(const Rec& estimate);
}  // namespace PDFOut
