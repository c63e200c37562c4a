#include "output/pagedprintview.h"
#include "kit/tnprogress.h"
#include "kit/tnwidgets.h"
#include "output/doctemplates.h"
#include "output/pdfout.h"
#include "output/printengine.h"
#include "output/printfonts.h"
#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include "store/savefile.h"
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <functional>
#include <poppler-qt6.h>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

const QColor greyTitle = QColor::fromRgbF(0.35f, 0.35f, 0.35f);
const QColor greyRule = QColor::fromRgbF(0.7f, 0.7f, 0.7f);
const QColor greyBorder = QColor::fromRgbF(0.6f, 0.6f, 0.6f);

// One laid-out line: its top and bottom in the document, in points.
struct Span {
    qreal top;
    qreal bottom;
};

// Every line of every block (table cells included), by top; and per block (by number) the top of
// its first line and the bottom of its last, none for a block without lines.
QList<Span> lineSpans(const QTextDocument& doc, QList<std::optional<Span>>& blocks) {
    QList<Span> spans;
    blocks.clear();
    blocks.reserve(doc.blockCount());
    QAbstractTextDocumentLayout* lay = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* tl = b.layout();
        if (!tl || tl->lineCount() == 0) {
            blocks.append(std::nullopt);
            continue;
        }
        const QRectF r = lay->blockBoundingRect(b);
        const qreal origin = r.top() - tl->boundingRect().top();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            spans.append({origin + line.y(), origin + line.y() + line.height()});
        }
        const QTextLine last = tl->lineAt(tl->lineCount() - 1);
        blocks.append(Span{origin + tl->lineAt(0).y(), origin + last.y() + last.height()});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
    return spans;
}

// Table rows of the document (nested tables too): where each row begins and ends, in points. A
// row runs from the top of its cells' first lines to the bottom of their last, out to the cells'
// edges; `blocks` are the blocks' spans by number (lineSpans).
void collectRows(const QTextDocument& doc, QTextFrame* frame, QList<Span>& rows, qreal toDevice,
                 const QList<std::optional<Span>>& blocks) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            const QTextTableFormat tf = table->format();
            const qreal edge = (tf.border() + tf.cellPadding()) * toDevice;
            // The cells in the order of the text (row by row), each once, with the row it begins in.
            struct Start {
                int row;
                int position;
            };
            QList<Start> starts;
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (!cell.isValid() || (r > 0 && table->cellAt(r - 1, c) == cell) ||
                        (c > 0 && table->cellAt(r, c - 1) == cell))
                        continue;
                    starts.append({r, cell.firstPosition()});
                }
            // A cell's blocks run up to where the next cell begins; the blocks are walked once.
            QList<std::optional<Span>> mine(table->rows());
            QTextBlock b = doc.findBlock(table->firstPosition());
            int number = b.blockNumber();
            const int tableEnd = table->lastPosition();
            for (qsizetype k = 0; k < starts.size(); ++k) {
                const int end = k + 1 < starts.size() ? starts[k + 1].position : tableEnd;
                std::optional<Span>& row = mine[starts[k].row];
                for (; b.isValid() && b.position() < end; b = b.next(), ++number) {
                    if (b.position() < starts[k].position || number >= blocks.size() || !blocks[number]) continue;
                    const Span& s = *blocks[number];
                    row = row ? Span{std::min(row->top, s.top), std::max(row->bottom, s.bottom)} : s;
                }
            }
            QList<Span> spans;
            for (const auto& row : mine)
                if (row) spans.append({row->top - edge, row->bottom + edge});
            // A row ends where the next begins.
            for (qsizetype i = 0; i + 1 < spans.size(); ++i) spans[i].bottom = std::max(spans[i].top, spans[i + 1].top);
            rows += spans;
        }
        collectRows(doc, child, rows, toDevice, blocks);
    }
}

// Room of the layout's fixed-point positions, in layout units (2^31 / 64, with a margin).
constexpr qreal fixedPointRoom = 3.0e7;
// No single margin, padding or picture may be taller than this (in pixels, about 20 pages): the
// layout adds them up in fixed point, and one absurd value would overflow it.
constexpr qreal tallestPart = 20000;

// Brings absurdly tall margins, paddings and pictures down to tallestPart.
void boundTallParts(QTextDocument& doc) {
    const auto bound = [](qreal v) { return std::clamp<qreal>(v, -tallestPart, tallestPart); };
    // The document's formats are few: the text is walked only when one of them is too tall.
    const QList<QTextFormat> formats = doc.allFormats();
    const bool tall = std::any_of(formats.cbegin(), formats.cend(), [](const QTextFormat& f) {
        if (f.isBlockFormat())
            return std::abs(f.toBlockFormat().topMargin()) > tallestPart || std::abs(f.toBlockFormat().bottomMargin()) > tallestPart;
        return f.isImageFormat() && f.toImageFormat().height() > tallestPart;
    });
    for (QTextBlock b = tall ? doc.begin() : QTextBlock(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        if (std::abs(bf.topMargin()) > tallestPart || std::abs(bf.bottomMargin()) > tallestPart) {
            bf.setTopMargin(bound(bf.topMargin()));
            bf.setBottomMargin(bound(bf.bottomMargin()));
            QTextCursor(b).setBlockFormat(bf);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextImageFormat img = frag.charFormat().toImageFormat();
            if (!frag.charFormat().isImageFormat() || img.height() <= tallestPart) continue;
            QTextImageFormat smaller = img;
            if (img.width() > 0) smaller.setWidth(img.width() * tallestPart / img.height());
            smaller.setHeight(tallestPart);
            QTextCursor c(&doc);
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(smaller);
        }
    }
    const std::function<void(QTextFrame*)> frames = [&](QTextFrame* frame) {
        for (QTextFrame* child : frame->childFrames()) {
            QTextFrameFormat ff = child->frameFormat();
            if (ff.topMargin() > tallestPart || ff.bottomMargin() > tallestPart || ff.padding() > tallestPart ||
                ff.border() > tallestPart) {
                ff.setTopMargin(bound(ff.topMargin()));
                ff.setBottomMargin(bound(ff.bottomMargin()));
                ff.setPadding(bound(ff.padding()));
                ff.setBorder(bound(ff.border()));
                child->setFrameFormat(ff);
            }
            if (auto* table = qobject_cast<QTextTable*>(child)) {
                QTextTableFormat tf = table->format();
                if (tf.cellPadding() > tallestPart || tf.cellSpacing() > tallestPart) {
                    tf.setCellPadding(bound(tf.cellPadding()));
                    tf.setCellSpacing(bound(tf.cellSpacing()));
                    table->setFormat(tf);
                }
            }
            frames(child);
        }
    };
    frames(doc.rootFrame());
}

// Removes the text from the first block that begins below `below` (in layout units) or whose
// position has wrapped round, to the end: a whole top-level item, or the rest of a table from that
// block's row on. False when nothing could be removed.
bool dropBeyond(QTextDocument& doc, qreal below) {
    QAbstractTextDocumentLayout* lay = doc.documentLayout();
    QTextBlock b = doc.begin();
    for (; b.isValid(); b = b.next()) {
        const qreal top = lay->blockBoundingRect(b).top();
        if (!(top >= 0 && top <= below)) break;
    }
    if (!b.isValid()) return false;
    QTextCursor at(b);
    // The outermost table holding the block, if any.
    QTextTable* outer = nullptr;
    for (QTextFrame* f = at.currentFrame(); f && f != doc.rootFrame(); f = f->parentFrame())
        if (auto* t = qobject_cast<QTextTable*>(f)) outer = t;
    int from = b.position();
    if (outer) {
        const QTextTableCell cell = outer->cellAt(at.position());
        // A cell of a nested table: the outer row holding it.
        const int row = cell.isValid() ? cell.row() : 0;
        if (row > 0) {
            outer->removeRows(row, outer->rows() - row);
            from = outer->lastPosition() + 1;
        } else {
            from = outer->firstPosition() - 1;
        }
    }
    QTextCursor tail(&doc);
    tail.setPosition(std::max(0, from));
    tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (!tail.hasSelection()) return false;
    tail.removeSelectedText();
    return true;
}

// Collapsed borders cost about three times the layout and drawing time of separate ones. Half-width
// separate borders with no spacing draw the same single rules: two touching halves between cells,
// the table's half and the cell's half around the edge.
void uncollapseTables(QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            QTextTableFormat tf = table->format();
            if (tf.borderCollapse()) {
                tf.setBorderCollapse(false);
                tf.setBorder(tf.border() / 2);
                tf.setCellSpacing(0);
                tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                tf.setBorderBrush(QColor(0x80, 0x80, 0x80));
                table->setFormat(tf);
            }
        }
        uncollapseTables(child);
    }
}

}  // namespace

PagedPrintView::PagedPrintView(const PrintSource& source, const QString& title, const std::optional<QString>& footer,
                               Ownership own, const QSizeF& pageSize)
    : title_(title), footer_(footer), source_(source) {
    switch (source.kind) {
    case PrintSource::Html:
        doc_ = DocTemplates::attributed(source.page() + PDFOut::credit());
        break;
    case PrintSource::Attributed:
        if (source.document && own == Adopt) doc_ = source.document;
        else if (source.document) doc_.reset(source.document->clone());
        else doc_ = std::make_shared<QTextDocument>();
        break;
    case PrintSource::Pdf: {
        auto pdf = Poppler::Document::load(source.pdfPath);
        if (pdf && !pdf->isLocked() && pdf->numPages() > 0) {
            pdf->setRenderHint(Poppler::Document::Antialiasing);
            pdf->setRenderHint(Poppler::Document::TextAntialiasing);
            pdf_ = std::move(pdf);
        }
        break;
    }
    }
    source_.document.reset();  // the view keeps its own document only
    source_.rows.clear();
    if (doc_) prepareText();
    layout(pageSize);
}

PagedPrintView::~PagedPrintView() = default;

QString PagedPrintView::savedFooter() { return QStringLiteral("KOVA Quarrow Zuz \u00B7 ") + KOVACredit::website(); }

void PagedPrintView::prepareText() {
    // No page size while the text is prepared: every change below would otherwise lay the whole
    // text out again at whatever width it had. The one layout comes with the page's width.
    doc_->setPageSize(QSizeF(0, 0));
    PrintFonts::family();
    PrintEngine::blackOnWhite(*doc_);
    boundTallParts(*doc_);
    uncollapseTables(doc_->rootFrame());
    doc_->setDocumentMargin(0);
    doc_->setUseDesignMetrics(true);
    doc_->documentLayout()->setPaintDevice(PrintFonts::layoutDevice());
}

void PagedPrintView::moveTextToThread(QThread* thread) {
    if (doc_) doc_->moveToThread(thread);
}

std::optional<bool> PagedPrintView::pdfLandscape() const {
    if (!pdf_) return std::nullopt;
    std::unique_ptr<Poppler::Page> page(pdf_->page(0));
    if (!page) return std::nullopt;
    const QSizeF s = page->pageSizeF();  // with the page's rotation applied
    return s.height() < s.width();
}

void PagedPrintView::layout(const QSizeF& pageSize) {
    if (laidOut_ && pageSize == pageSize_) return;
    laidOut_ = true;
    pageSize_ = pageSize;
    truncated_ = false;
    if (doc_) {
        layoutText();
    } else {
        tops_.clear();
        pageCount_ = pdf_ ? std::max(1, pdf_->numPages()) : 1;
    }
}

void PagedPrintView::layoutText() {
    // Everything here is in layout units (PrintFonts::unitsPerPoint to the point).
    constexpr qreal U = PrintFonts::unitsPerPoint;
    const qreal W = pageSize_.width(), H = pageSize_.height();
    const qreal body = std::max<qreal>(H - 94, 10) * U;
    // The text layout keeps positions in fixed point. Without a page height it treats the whole
    // text as one endless page and, once the text grows past about 8.4 million units (some 1,200
    // pages here), it tries to start a next page that never comes and spins forever. A page
    // height just past the last page that can be printed lets it go on safely, and nothing it
    // does at that height reaches a printed page.
    const qreal pastLastPage = std::min<qreal>((maxPages + 1) * body, fixedPointRoom);
    doc_->setPageSize(QSizeF(std::max<qreal>(W - 84, 10) * U, pastLastPage));
    qreal end = doc_->documentLayout()->documentSize().height();
    // Text far longer than can be printed is dropped before it runs out of that fixed-point room
    // (past it, positions wrap round and the pages would come out wrong); the rest is laid out anew.
    const qreal keep = std::min<qreal>(2 * maxPages * body, fixedPointRoom / 2);
    if (!(end >= 0 && end <= keep) && dropBeyond(*doc_, keep)) {
        trimmed_ = true;
        end = doc_->documentLayout()->documentSize().height();
    }

    QList<std::optional<Span>> blocks;
    const QList<Span> lines = lineSpans(*doc_, blocks);
    qreal tallest = 0;
    for (const Span& s : lines) tallest = std::max(tallest, s.bottom - s.top);
    QList<Span> rows;
    collectRows(*doc_, doc_->rootFrame(), rows, PrintFonts::layoutDevice()->logicalDpiY() / qreal(qt_defaultDpiY()), blocks);
    // By top, so that the rows a cut passes through are found near it instead of among all rows.
    std::stable_sort(rows.begin(), rows.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
    qreal tallestRow = 0;
    for (const Span& r : rows) tallestRow = std::max(tallestRow, r.bottom - r.top);
    // The row the cut passes through that begins lowest, if any.
    const auto rowAcross = [&](qreal cut) -> const Span* {
        auto it = std::lower_bound(rows.cbegin(), rows.cend(), cut - 0.1, [](const Span& s, qreal y) { return s.top < y; });
        while (it != rows.cbegin()) {
            --it;
            if (it->top < cut - tallestRow - 0.2) break;
            if (it->bottom > cut + 0.1) return &*it;
        }
        return nullptr;
    };

    // Moves a cut up to the top of any line it would slice.
    const auto aboveLines = [&](qreal cut, qreal pageTop) {
        for (bool moved = true; moved;) {
            moved = false;
            auto it = std::lower_bound(lines.begin(), lines.end(), cut, [](const Span& s, qreal y) { return s.top < y; });
            while (it != lines.begin()) {
                --it;
                if (it->top < cut - tallest) break;
                if (it->bottom > cut + 0.1 && it->top > pageTop + 0.1 && it->top < cut) {
                    cut = it->top;
                    moved = true;
                }
            }
        }
        return cut;
    };

    QList<qreal> tops = {0};
    qreal top = 0;
    while (top + body < end - 0.1 && tops.size() <= maxPages) {
        const qreal limit = top + body;
        qreal cut = aboveLines(limit, top);
        // Row keeping: a row the cut would split begins the next page, unless it begins within
        // the first 24 points of this page (it could not fit any better on the next).
        for (int pass = 0; pass < 4; ++pass) {
            const Span* inner = rowAcross(cut);
            if (!inner || inner->top <= top + 24 * U) break;
            cut = aboveLines(inner->top, top);
        }
        if (cut <= top + U) cut = limit;  // one line taller than the page: cut through it
        top = cut;
        tops.append(top);
    }
    const bool full = tops.size() > maxPages;
    if (full) tops.resize(maxPages + 1);
    else tops.append(end);
    truncated_ = full || trimmed_;
    tops_.clear();
    for (qreal t : tops) tops_.append(t / U);
    pageCount_ = std::max<int>(1, tops_.size() - 1);
}

void PagedPrintView::drawPage(QPainter& p, int index) const {
    const qreal W = pageSize_.width(), H = pageSize_.height();
    p.save();
    p.fillRect(QRectF(0, 0, W, H), Qt::white);
    if (doc_ && index + 1 < tops_.size()) {
        const qreal top = tops_[index], bottom = tops_[index + 1];
        constexpr qreal U = PrintFonts::unitsPerPoint;
        p.save();
        p.translate(42, 40);
        p.scale(1 / U, 1 / U);
        p.translate(0, -top * U);
        // A tenth of a point short of the cut: a picture that begins the next page starts exactly
        // there, and a clip ending on its edge still lets a hairline of it onto this page.
        const QRectF clip(-42 * U, top * U, W * U, std::max<qreal>((bottom - top) * U - 1, 0));
        p.setClipRect(clip, Qt::IntersectClip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        // Printed text is dark whatever the finish on screen: text without a colour of its own
        // takes the palette's.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        ctx.palette.setColor(QPalette::WindowText, Qt::black);
        ctx.palette.setColor(QPalette::Link, QColor(0x00, 0x33, 0x99));
        doc_->documentLayout()->draw(&p, ctx);
        p.restore();
    } else if (pdf_ && index < pdf_->numPages()) {
        drawPdfPage(p, index);
    }
    const QFont small = PrintFonts::font(7.5, false, p.device());
    p.setFont(small);
    p.setPen(greyTitle);
    const QFontMetricsF fm(small, p.device());
    if (index >= 1 && doc_) p.drawText(QPointF(42, 20 + fm.ascent()), title_);
    p.fillRect(QRectF(42, H - 37, W - 84, 0.5), greyRule);
    if (footer_) p.drawText(QPointF(42, H - 32 + fm.ascent()), *footer_);
    const QString label = QStringLiteral("Page ") + QString::number(index + 1) + QStringLiteral(" of ") +
                          QString::number(pageCount_);
    p.drawText(QPointF(W - 42 - fm.horizontalAdvance(label), H - 32 + fm.ascent()), label);
    if (truncated_ && index == pageCount_ - 1) {
        p.setPen(QColor(0xaa, 0, 0));
        p.drawText(QPointF(42, H - 32 + 2 * fm.height()),
                   QStringLiteral("This printout stops at 2,000 pages; the rest is not printed."));
    }
    p.restore();
}

void PagedPrintView::drawPdfPage(QPainter& p, int index) const {
    std::unique_ptr<Poppler::Page> page(pdf_->page(index));
    if (!page) return;
    const qreal W = pageSize_.width(), H = pageSize_.height();
    QString caption = source_.caption;
    if (pdf_->numPages() > 1)
        caption += QStringLiteral("  (sheet page %1 of %2)").arg(index + 1).arg(pdf_->numPages());
    const QFont bold = PrintFonts::font(10, true, p.device());
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(QPointF(42, 22 + QFontMetricsF(bold, p.device()).ascent()), caption);

    const QSizeF size = page->pageSizeF();
    if (size.width() <= 0 || size.height() <= 0) return;
    const QRectF area(42, 40, W - 84, H - 94);
    const qreal scale = std::min(area.width() / size.width(), area.height() / size.height());
    const QSizeF drawn = size * scale;
    const QRectF rect(area.left() + (area.width() - drawn.width()) / 2, area.top(), drawn.width(), drawn.height());
    // The page as an image with its annotations, at the device's resolution up to 300 dpi.
    const qreal perPoint = std::clamp<qreal>(p.worldTransform().m11(), 1.0, 300.0 / 72.0);
    const qreal dpi = 72.0 * scale * perPoint;
    const QImage image = page->renderToImage(dpi, dpi);
    if (!image.isNull() && image.width() > 1) p.drawImage(rect, image);
    p.setPen(QPen(greyBorder, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5));
}

bool PagedPrintView::print(QPagedPaintDevice& device, int from, int to, int copies, TnProgress* progress) {
    QPainter p;
    if (!p.begin(&device)) return false;
    const qreal scale = device.logicalDpiX() / 72.0;
    const int first = from > 0 ? std::min(from, pageCount_) : 1;
    const int last = to > 0 ? std::min(to, pageCount_) : pageCount_;
    const int perCopy = last - first + 1;
    if (progress) progress->setTotal(qint64(std::max(1, copies)) * std::max(0, perCopy));
    bool firstPage = true;
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        for (int n = first; n <= last; ++n) {
            if (progress && !progress->step(qint64(copy) * perCopy + (n - first))) {
                p.end();
                return false;
            }
            if (!firstPage && !device.newPage()) {
                p.end();
                return false;
            }
            firstPage = false;
            p.save();
            p.scale(scale, scale);
            drawPage(p, n - 1);
            p.restore();
        }
    }
    return p.end();
}

bool PagedPrintView::writePDF(const QString& path, QString* error, bool landscape, TnProgress* progress) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // The PDF engine does not look at what its device answers: the save checks every write itself.
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    const QSizeF letter = landscape ? QSizeF(792, 612) : QSizeF(612, 792);
    layout(letter);
    bool ok;
    {
        QPdfWriter writer(&file);
        writer.setTitle(title_);
        writer.setCreator(QStringLiteral("Quarrow"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                          landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        ok = print(writer, 0, 0, 1, progress);
    }
    if (!ok) {
        // Cancelled or failed: the temporary file goes, an old file stays as it was. A disk that
        // took no more stops the drawing too: its reason is the one to give.
        const QString failure = file.failure();
        file.cancelWriting();
        if (progress && progress->cancelled()) return fail(QStringLiteral("cancelled"));
        return fail(!failure.isEmpty() ? failure : QStringLiteral("the pages could not be drawn"));
    }
    if (!file.commit()) return fail(file.errorString());
    if (error) *error = file.unconfirmed();
    return true;
}
