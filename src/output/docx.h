#pragma once
// A minimal Word (.docx) writer for rich text: paragraphs with their alignment, runs with bold,
// italic, underline, colour, size and font, tabs and line breaks, bullet lists, tables and
// pictures (stored under word/media). The archive is written beside the target and renamed over
// it only when complete.
#include <QString>

class QTextDocument;
class TnProgress;

namespace Docx {
// False with the reason in `error` when the file could not be written; an old file then stays.
// True once the file is in place; `error` then holds a note when the disk did not confirm it
// (SaveFile::unconfirmed()), else it is emptied.
// With `progress`, it steps it as it goes; once cancelled it writes nothing and returns false.
bool write(const QTextDocument& text, const QString& path, QString* error = nullptr, TnProgress* progress = nullptr);
}  // namespace Docx
