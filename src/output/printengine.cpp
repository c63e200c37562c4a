#include "output/printengine.h"
#include "kit/tnplain.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "kit/tnwidgets.h"
#include "output/pagedprintview.h"
#include "output/printmaking.h"
#include "output/printsetup.h"
#include <QApplication>
#include <QFile>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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
    std::vector<Change> changes;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            QTextCharFormat f = frag.charFormat();
            bool changed = false;
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush &&
                lum(f.foreground().color()) > 0.55) {
                f.setForeground(Qt::black);
                changed = true;
            }
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush &&
                lum(f.background().color()) < 0.8) {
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

namespace {
// The page of a preview is recorded, not printed: a cancelled drawing there closes the preview.
bool isPreview(QPrinter* printer) {
    return printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
}
}  // namespace

void run(const PrintJob& job) {
    QWidget* window = QApplication::activeWindow();
    std::shared_ptr<PagedPrintView> view;
    std::optional<bool> landscape;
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
    }
    const QPageLayout layout = PrintSetup::info(landscape ? landscape : view->pdfLandscape());
    view->layout(PrintSetup::pagePoints(layout));

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(layout);
    printer->setDocName(tnShortened(job.title));
    if (presenter()) {
        presenter()(*view, *printer);
        return;
    }
    auto* dialog = new QPrintPreviewDialog(printer.get(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tnPlainTitle(tnShortened(job.title)));
    if (window) dialog->setWindowModality(Qt::WindowModal);
    auto halfMade = std::make_shared<bool>(false);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [view, printer, dialog, halfMade](QPrinter* target) {
        const bool preview = isPreview(target);
        TnProgress progress(dialog, preview ? QStringLiteral("Drawing the pages") : QStringLiteral("Printing"));
        // A new paper or orientation chosen in the preview or the print dialog lays out anew.
        bool drawn = PrintMaking::relayout(*view, PrintSetup::pagePoints(target->pageLayout()), progress);
        int from = 0, to = 0;
        if (target->printRange() == QPrinter::PageRange) {
            from = target->fromPage();
            to = target->toPage();
        }
        const int copies = target->supportsMultipleCopies() ? 1 : target->copyCount();
        drawn = drawn && view->print(*target, from, to, copies, &progress);
        if (drawn || !progress.cancelled()) return;
        if (preview) {
            // No half-made preview: the preview goes (at once when it is being opened).
            *halfMade = true;
            QMetaObject::invokeMethod(dialog, &QWidget::close, Qt::QueuedConnection);
        } else {
            // No half-printed job and no partial file printed to.
            target->abort();
            if (!target->outputFileName().isEmpty()) QFile::remove(target->outputFileName());
        }
    });
    dialog->open();
    if (*halfMade) dialog->close();
}

}  // namespace PrintEngine
