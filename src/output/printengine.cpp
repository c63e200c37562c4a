#include "output/printengine.h"
#include "kit/tnplain.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "kit/tnwidgets.h"
#include "output/pagedprintview.h"
#include "output/pdfout.h"
#include "output/printmaking.h"
#include "output/printpreview.h"
#include "output/printsetup.h"
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>
#include <QWidget>

namespace PrintEngine {

namespace {
Presenter& presenter() {
    static Presenter p;
    return p;
}
}  // namespace

void setPresenter(Presenter p) { presenter() = std::move(p); }

QString defaultFile(const QString& title) {
    return QDir::home().filePath(PDFOut::fileBase(title) + QStringLiteral(".pdf"));
}

QString printedFooter() { return QStringLiteral("Printed with KOVA Quarrow Zuz \u00B7 ") + KOVACredit::website(); }

double lum(const QColor& c) {
    if (!c.isValid()) return 0;
    const QColor rgb = c.toRgb();
    if (rgb.alphaF() < 0.05) return 0;
    return 0.2126 * rgb.redF() + 0.7152 * rgb.greenF() + 0.0722 * rgb.blueF();
}

void blackOnWhite(QTextDocument& doc) {
    // Only character formats change: a table cell's own fill (a chart bar, a header row) prints.
    // The changes are gathered first and applied after the walk: changing a format while walking
    // the fragments splits and merges them under the iterator, which then never reaches the end.
    struct Change {
        int from, to;
        QTextCharFormat format;
    };
    const auto light = [](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush &&
               lum(f.foreground().color()) > 0.55;
    };
    const auto dark = [](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush &&
               lum(f.background().color()) < 0.8;
    };
    // The document's formats are few: when none of them is to change, no text is walked.
    const QList<QTextFormat> formats = doc.allFormats();
    if (std::none_of(formats.cbegin(), formats.cend(), [&](const QTextFormat& f) {
            return f.isCharFormat() && (light(f.toCharFormat()) || dark(f.toCharFormat()));
        }))
        return;
    std::vector<Change> changes;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            QTextCharFormat f = frag.charFormat();
            bool changed = false;
            if (light(f)) {
                f.setForeground(Qt::black);
                changed = true;
            }
            if (dark(f)) {
                f.clearBackground();
                changed = true;
            }
            if (changed) changes.push_back({frag.position(), frag.position() + frag.length(), f});
        }
    }
    for (const Change& ch : changes) {
        QTextCursor c(&doc);
        c.setPosition(ch.from);
        c.setPosition(ch.to, QTextCursor::KeepAnchor);
        c.setCharFormat(ch.format);
    }
}

void run(const PrintJob& job) {
    // The window the print was asked from. The pages are made under a road that lets the loop run,
    // and that window can go meanwhile: one closed a moment ago is still the active window until
    // its deletion comes.
    const QPointer<QWidget> window = QApplication::activeWindow();
    std::shared_ptr<PagedPrintView> view;
    std::optional<bool> landscape;
    std::optional<PrintSource> made;
    {
        TnProgress progress(window, QStringLiteral("Preparing \u201C") + job.title + QStringLiteral("\u201D"));
        std::optional<PrintSource> source = job.make ? job.make() : std::nullopt;
        if (!source) {
            TnSystem::beep();
            return;
        }
        // Text is laid out once, at the page size Page Setup gives in the orientation the page asks
        // for; only a PDF source (cheap to lay out) turns the page once its first sheet is known.
        landscape = source->landscape;
        view = PrintMaking::view(*source, job.title, printedFooter(), PrintSetup::pagePoints(PrintSetup::info(landscape)),
                                 progress);
        if (!view) return;  // cancelled: nothing was shown
        made = std::move(source);
    }
    const QPageLayout layout = PrintSetup::info(landscape ? landscape : view->pdfLandscape());
    view->layout(PrintSetup::pagePoints(layout));

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(layout);
    printer->setDocName(tnShortened(job.title));
    // The print dialog's "Print to File" otherwise makes its file name from the document name, and
    // a title holding "/" ("G702 / G703") names a folder that is not there. The file is proposed
    // as the PDF buttons propose theirs; a real printer stays the dialog's first choice.
    printer->setOutputFileName(defaultFile(job.title));
    printer->setOutputFormat(QPrinter::NativeFormat);
    if (presenter()) {
        presenter()(*view, *printer);
        return;
    }
    // Other paper chosen in the preview makes the printout anew from its source.
    auto remake = [source = *made, title = job.title](const QSizeF& size, TnProgress& progress) {
        return PrintMaking::view(source, title, printedFooter(), size, progress);
    };
    // Over that window while it is there and shown; a window on its way out would take the preview
    // with it.
    auto* preview = new PrintPreview(view, printer, remake, window && window->isVisible() ? window.data() : nullptr);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(tnPlainTitle(tnShortened(job.title)));
    preview->open();
}

}  // namespace PrintEngine
