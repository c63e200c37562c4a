#pragma once
// The one road to the printer: makes a job's source, lays it out in the paginating print view and
// shows the print preview, whose Print button opens the print dialog.
#include "output/printcenter.h"
#include <QColor>
#include <functional>

class PagedPrintView;
class QPrinter;
class QTextDocument;

namespace PrintEngine {
// Makes the source once (nothing: beep), chooses the orientation (the one the source asks for; a
// PDF source whose first page is wider than high prints landscape), lays out and opens the preview
// window-modally.
void run(const PrintJob& job);
// Text colours of luminance above 0.55 become black; character backgrounds of luminance below 0.8
// are removed (table-cell fills stay). Changes the document in place.
void blackOnWhite(QTextDocument& doc);
// 0.2126 R + 0.7152 G + 0.0722 B on the sRGB components; 0 for an invalid or nearly clear colour.
double lum(const QColor& c);
// The file a job's "Print to File" proposes: the title cleaned as the PDF buttons clean theirs,
// with ".pdf", in the home folder.
QString defaultFile(const QString& title);
// The footer of printed pages: "Printed with KOVA Quarrow Zuz · " + the maker's website.
QString printedFooter();

// Tests: when set, run() hands the laid-out view and the printer to this function instead of
// opening the preview.
using Presenter = std::function<void(PagedPrintView& view, QPrinter& printer)>;
void setPresenter(Presenter p);
}  // namespace PrintEngine
