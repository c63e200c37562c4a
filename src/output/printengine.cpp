#include "output/printengine.h"
#include "kit/tnsystem.h"
#include "kit/tnwidgets.h"
#include "output/pagedprintview.h"
#include "output/printsetup.h"
#include <QApplication>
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

void run(const PrintJob& job) {
    std::optional<PrintSource> source = job.make ? job.make() : std::nullopt;
    if (!source) {
        TnSystem::beep();
        return;
    }
    auto view = std::make_shared<PagedPrintView>(*source, job.title, printedFooter());
    const QPageLayout layout = PrintSetup::info(source->landscape ? source->landscape : view->pdfLandscape());
    view->layout(PrintSetup::pagePoints(layout));

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(layout);
    printer->setDocName(job.title);
    if (presenter()) {
        presenter()(*view, *printer);
        return;
    }
    QWidget* window = QApplication::activeWindow();
    auto* dialog = new QPrintPreviewDialog(printer.get(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(job.title);
    if (window) dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [view, printer](QPrinter* target) {
        // A new paper or orientation chosen in the preview or the print dialog lays out anew.
        const QSizeF size = PrintSetup::pagePoints(target->pageLayout());
        if (size != view->pageSize()) view->layout(size);
        int from = 0, to = 0;
        if (target->printRange() == QPrinter::PageRange) {
            from = target->fromPage();
            to = target->toPage();
        }
        const int copies = target->supportsMultipleCopies() ? 1 : target->copyCount();
        view->print(*target, from, to, copies);
    });
    dialog->open();
}

}  // namespace PrintEngine
