#pragma once
// The paginator of every printout and saved PDF. A text source is laid out once, in points, at
// the page's text width; pages are cut at line edges, and a table row that a page end would cut
// begins the next page whole (unless it starts within the first 24 points of the page body).
// Each page is drawn clipped from that one layout, with its running title, footer rule, footer
// text and "Page N of M". A PDF source (a plan sheet) is drawn page by page below its caption.
//
// Page geometry in points (W x H the page): text at (42, 40), W - 84 wide and H - 94 high;
// running title at (42, 20) on pages after the first of text sources; footer rule
// (42, H - 37, W - 84, 0.5); footer text at (42, H - 32); page label right-aligned at W - 42.
#include "output/printcenter.h"
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;
class QThread;
class TnProgress;
namespace Poppler {
class Document;
}

class PagedPrintView {
public:
    // Copy: a rich-text source is copied before it is made black on white. Adopt: the view takes
    // the source's document over and changes it (the caller hands over its only reference).
    enum Ownership { Copy, Adopt };
    static constexpr int maxPages = 2000;

    // An HTML source gets the credit paragraph and goes through the rich-text conversion with the
    // logo; a rich-text source prints as it is; a PDF source is opened. Laid out once, for a page
    // of `pageSize` points.
    PagedPrintView(const PrintSource& source, const QString& title, const std::optional<QString>& footer,
                   Ownership own = Copy, const QSizeF& pageSize = QSizeF(612, 792));
    ~PagedPrintView();
    PagedPrintView(const PagedPrintView&) = delete;
    PagedPrintView& operator=(const PagedPrintView&) = delete;

    // The footer of saved PDF files: "KOVA Quarrow Zuz · " + the maker's website.
    static QString savedFooter();

    // Lays the source out for a page of that size in points (nothing to do at the size it has).
    void layout(const QSizeF& pageSize);
    QSizeF pageSize() const { return pageSize_; }
    int pageCount() const { return pageCount_; }
    // True when the text needed more than maxPages pages and was cut (the last page says so).
    bool truncated() const { return truncated_; }
    // Where each page begins in the laid-out text, in points from its top (text sources).
    const QList<qreal>& pageTops() const { return tops_; }
    // For a PDF source: whether its first page is wider than high; none for text or a broken PDF.
    std::optional<bool> pdfLandscape() const;
    const QTextDocument* document() const { return doc_.get(); }
    // Hands the text to another thread: a long text is made and laid out away from the main thread
    // and comes back to it to be drawn (PrintMaking).
    void moveTextToThread(QThread* thread);

    // Draws page `index` (from 0) with the painter's unit being one point and the page's top
    // left at the origin.
    void drawPage(QPainter& p, int index) const;
    // Prints pages from..to (counted from 1; 0 for all) on a printer or PDF writer, scaling points
    // to the device, `copies` times when the device does not make copies itself. False when the
    // device cannot be painted on, or when `progress` (stepped page by page) was cancelled.
    bool print(QPagedPaintDevice& device, int from = 0, int to = 0, int copies = 1, TnProgress* progress = nullptr);
    // US Letter (portrait, or landscape when asked) into the file, through a temporary file
    // renamed only when everything was written and the disk took every byte; false with the reason
    // otherwise ("No space left on device"; an old file stays as it was, and a cancelled
    // `progress` leaves no file behind). True once the file is in place, with the note of
    // SaveFile::unconfirmed() in `error` (else it is emptied).
    bool writePDF(const QString& path, QString* error, bool landscape = false, TnProgress* progress = nullptr);

private:
    void prepareText();
    void layoutText();
    void drawPdfPage(QPainter& p, int index) const;

    QString title_;
    std::optional<QString> footer_;
    PrintSource source_;
    QSizeF pageSize_;
    bool laidOut_ = false;
    int pageCount_ = 1;
    bool truncated_ = false;
    bool trimmed_ = false;  // text past what can be printed was dropped (the view's own copy)
    std::shared_ptr<QTextDocument> doc_;
    QList<qreal> tops_;  // one per page, then the end of the text
    std::unique_ptr<Poppler::Document> pdf_;
};
