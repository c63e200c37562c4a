#pragma once
// The rows of a long printed table put into rich text without reading them as HTML. Reading a
// list of ten thousand rows as HTML costs about a fifth of laying it out (the parse and the style
// sheet, node by node); the rows of one table differ only in their texts, so the HTML reader reads
// the page with one row of each cell look, and a table of every row made in one step takes the
// place of its table, each cell with the formats the reader gave that look and its own text.
//
// The rows are the ones PDFOut::table writes ("<tr>", then per cell "<td", an optional align and
// style, ">", escaped text and "</td>", then "</tr>"). Rows holding a text the reader would change
// (blanks it folds, line breaks, characters it reads specially, an empty cell) and the last row
// (the end of the table depends on it) are read by the reader itself in the same pass; anything
// else (rows written otherwise, a table the rows do not close) is read whole as before.
#include <QString>
#include <QStringList>
#include <memory>

class QTextDocument;

namespace PrintRows {
// The same document as DocTemplates::richText(before + rows.join(QString()) + after).
std::unique_ptr<QTextDocument> richText(const QString& before, const QStringList& rows, const QString& after);
}  // namespace PrintRows
