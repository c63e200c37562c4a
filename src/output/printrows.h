#pragma once
// The rows of a long printed table put into rich text without reading them as HTML. Reading a
// list of ten thousand rows as HTML costs about a fifth of laying it out (the parse and the style
// sheet, node by node); the rows of one table differ only in their texts, so the HTML reader reads
// one row of each cell look, and every row is then made from those cells' formats and its own text.
//
// The rows are the ones PDFOut::table writes ("<tr>", then "<td" attributes ">" escaped text
// "</td>" per cell, then "</tr>"). A text the reader would change (blanks it folds, line breaks,
// characters it reads specially) is read by the reader itself, in the same pass; anything else
// (rows written otherwise, a table the rows do not close) is read whole as before.
#include <QString>
#include <QStringList>
#include <memory>

class QTextDocument;

namespace PrintRows {
// The same document as DocTemplates::richText(before + rows.join(QString()) + after).
std::unique_ptr<QTextDocument> richText(const QString& before, const QStringList& rows, const QString& after);
}  // namespace PrintRows
