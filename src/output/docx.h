#pragma once
// A minimal Word (.docx) writer for rich text: paragraphs with their alignment, runs with bold,
// italic, underline, colour, size and font, tabs and line breaks, bullet lists, tables and
// pictures (stored under word/media). The archive is written beside the target and renamed over
// it only when complete.
#include <QString>

class QTextDocument;

namespace Docx {
// False with the reason in `error` when the file could not be written; an old file then stays.
bool write(const QTextDocument& text, const QString& path, QString* error = nullptr);
}  // namespace Docx
