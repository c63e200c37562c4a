/*
 * Shows the pages of a PagedPrintView on a grey desk in a scroll area, one column, facing pairs or
 * a near-square overview, at a fixed zoom or one fitted to the view. relayout is the hub: it works
 * out the zoom, the scroll ranges and the size in device pixels of each page's picture, keeping
 * the reader's place, and empties the picture cache whenever that size changes. pageRect turns a
 * page index into its place in the viewport, and both paintEvent and updateCurrent use it.
 * paintEvent draws the visible rows from cached pixmaps, renders a bounded number of new ones on
 * each turn, drops pictures far from view and asks for another paint while pages are still blank.
 * updateCurrent follows the page that fills most of the view, except while showPage has made
 * current_ negative.
 */
#include "output/previewpages.h"
#include "kit/tnui.h"
#include "output/pagedprintview.h"
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The desk the pages lie on.
const QColor desk(0x80, 0x80, 0x80);
// What one paint may spend drawing pages not drawn before; the others follow on later turns.
constexpr qint64 drawBudgetMs = 40;
// The pictures kept, in bytes: those of the pages in view first, then of the nearest.
constexpr qint64 keptBytes = qint64(96) << 20;
// A page larger than this as a picture (a close zoom) is drawn straight into the part of the view
// that needs it instead.
constexpr qint64 largestPicture = qint64(24) << 20;

// The page's shadow on the desk, right and below, a hundredth of its width deep.
void shadow(QPainter& p, const QRectF& page) {
    // The shadow is at least 2 px deep; a page 600 px wide gets a 6 px strip.
    const qreal w = std::max<qreal>(2, page.width() / 100);
    const QRectF right(page.right(), page.top() + w, w, page.height() - w);
    QLinearGradient rg(right.topLeft(), right.topRight());
    rg.setColorAt(0, QColor(0, 0, 0, 255));
    rg.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(right, rg);
    const QRectF below(page.left() + w, page.bottom(), page.width() - w, w);
    QLinearGradient bg(below.topLeft(), below.bottomLeft());
    bg.setColorAt(0, QColor(0, 0, 0, 255));
    bg.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(below, bg);
    const QRectF corner(page.right(), page.bottom(), w, w);
    // The corner square fades outward from the page's corner so the right and lower strips join
    // without a seam.
    QRadialGradient cg(corner.topLeft(), w, corner.topLeft());
    cg.setColorAt(0, QColor(0, 0, 0, 255));
    cg.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(corner, cg);
}

}  // namespace

PreviewPages::PreviewPages(std::shared_ptr<PagedPrintView> view, QWidget* parent)
    : QAbstractScrollArea(parent), view_(std::move(view)) {
    setFrameShape(QFrame::NoFrame);
    // Always there, so that fitting the width does not make room for it and fit again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // paintEvent fills every exposed rectangle with the desk colour, so Qt need not clear the
    // background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    setFocusPolicy(Qt::StrongFocus);
    // A change of appearance can change gap(), which is derived from TnUI lengths, so the pages
    // are laid out again and the place is kept.
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, [this] { relayout(true); });
    relayout(false);
}

int PreviewPages::pageCount() const { return view_->pageCount(); }

qreal PreviewPages::gap() const { return std::round(TnUI::shared().len(10)); }

PreviewPages::Grid PreviewPages::grid() const {
    // An empty view still counts as one page, so there is at least one row and the divisions by
    // columns stay valid.
    const int n = std::max(1, pageCount());
    switch (mode_) {
    case Mode::Facing:
        // Facing starts at place 1, so page 1 stands alone on the right; with n=5 pages there are
        // 6 places and (5+2)/2 = 3 rows.
        return {2, (n + 2) / 2, 1};
    case Mode::All: {
        // With n=10 this gives ceil(3.16) = 4 columns and (10+3)/4 = 3 rows.
        const int columns = std::max(1, int(std::ceil(std::sqrt(double(n)))));
        return {columns, (n + columns - 1) / columns, 0};
    }
    case Mode::Single:
        break;
    }
    return {1, n, 0};
}

QSizeF PreviewPages::pageSizePx(qreal zoom) const {
    const QSizeF points = view_->pageSize();
    // Points become pixels at 72 per inch: a 595 pt wide page at 96 dpi and zoom 1 is 793.3 px.
    return {points.width() * logicalDpiX() / 72.0 * zoom, points.height() * logicalDpiY() / 72.0 * zoom};
}

QSizeF PreviewPages::contentSize() const {
    const Grid g = grid();
    const QSizeF page = pageSizePx(zoom_);
    const qreal s = gap();
    return {g.columns * page.width() + (g.columns + 1) * s, g.rows * page.height() + (g.rows + 1) * s};
}

qreal PreviewPages::fittedZoom() const {
    const Grid g = grid();
    const QSizeF one = pageSizePx(1);
    const qreal s = gap();
    const QSize room = viewport()->size();
    // The room left after the columns+1 gaps, shared among the columns; with an 800 px view, one
    // column, a 10 px gap and a 793.3 px page, this is 780/793.3 ≈ 0.983.
    const qreal byWidth = (room.width() - (g.columns + 1) * s) / (g.columns * one.width());
    if (fit_ == Fit::Width) return byWidth;
    // The overview fits every row; the other modes one row of pages.
    const int rows = mode_ == Mode::All ? g.rows : 1;
    return std::min(byWidth, (room.height() - (rows + 1) * s) / (rows * one.height()));
}

void PreviewPages::relayout(bool keepPlace) {
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Where the view stands: the row of pages at its top and how far into it, and the middle across.
    const qreal rowBefore = pageSizePx(zoom_).height() + gap();
    const qreal down = v->value() / std::max<qreal>(1, rowBefore);
    const qreal across = (h->value() + viewport()->width() / 2.0) / std::max<qreal>(1, contentSize().width());
    const qreal was = zoom_;
    if (fit_ != Fit::None) zoom_ = std::clamp(fittedZoom(), minZoom, maxZoom);
    const QSizeF after = contentSize();
    // A fitted length equals the view's only up to the last bits of the arithmetic: it is not a
    // pixel more to scroll to.
    const auto pixels = [](qreal length) { return int(std::ceil(length - 1e-6)); };
    h->setRange(0, std::max(0, pixels(after.width()) - viewport()->width()));
    v->setRange(0, std::max(0, pixels(after.height()) - viewport()->height()));
    h->setPageStep(viewport()->width());
    v->setPageStep(viewport()->height());
    if (keepPlace) {
        h->setValue(int(std::lround(across * after.width() - viewport()->width() / 2.0)));
        v->setValue(int(std::lround(down * (pageSizePx(zoom_).height() + gap()))));
    }
    // Pictures are sized in device pixels; cached pixmaps at any other size would be drawn wrong,
    // so the cache is emptied.
    const QSizeF page = pageSizePx(zoom_) * devicePixelRatioF();
    const QSize size(std::max(1, int(std::lround(page.width()))), std::max(1, int(std::lround(page.height()))));
    if (size != pictureSize_) {
        pictures_.clear();
        pictureSize_ = size;
    }
    viewport()->update();
    updateCurrent();
    if (zoom_ != was) emit zoomChanged(zoom_);
}

void PreviewPages::setView(std::shared_ptr<PagedPrintView> view) {
    view_ = std::move(view);
    pictures_.clear();
    // The page is clamped before relayout, because relayout's updateCurrent may overwrite
    // current_.
    const int page = std::clamp(current_, 1, std::max(1, pageCount()));
    relayout(false);
    showPage(page);
}

void PreviewPages::setZoom(qreal zoom) {
    fit_ = Fit::None;
    zoom_ = std::clamp(zoom, minZoom, maxZoom);
    relayout(true);
    emit zoomChanged(zoom_);
}

void PreviewPages::setFit(Fit fit) {
    fit_ = fit;
    relayout(true);
}

void PreviewPages::setMode(Mode mode) {
    if (mode == mode_) return;
    const int page = current_;
    mode_ = mode;
    // The overview always starts fitted to the whole page.
    if (mode == Mode::All) fit_ = Fit::Page;
    relayout(false);
    showPage(page);
}

QRectF PreviewPages::pageRect(int index) const {
    const Grid g = grid();
    const QSizeF page = pageSizePx(zoom_);
    const qreal s = gap();
    const QSizeF content = contentSize();
    // A desk smaller than the view lies in its middle.
    const qreal left = std::max<qreal>(0, (viewport()->width() - content.width()) / 2);
    const qreal top = std::max<qreal>(0, (viewport()->height() - content.height()) / 2);
    // firstPlace turns the page index into its place in the grid, leaving the first place empty in
    // Facing.
    const int place = index + g.firstPlace;
    const int column = place % g.columns, row = place / g.columns;
    // The position is rounded to whole pixels and the size is taken from pictureSize_, so a cached
    // pixmap covers the rectangle exactly.
    return QRectF(std::round(left + s + column * (page.width() + s) - horizontalScrollBar()->value()),
                  std::round(top + s + row * (page.height() + s) - verticalScrollBar()->value()),
                  pictureSize_.width() / devicePixelRatioF(), pictureSize_.height() / devicePixelRatioF());
}

void PreviewPages::showPage(int page) {
    const int n = pageCount();
    if (n < 1) return;
    page = std::clamp(page, 1, n);
    const Grid g = grid();
    const int row = (page - 1 + g.firstPlace) / g.columns;
    // The page chosen stays the current one, even where the view cannot bring it to the top.
    current_ = -page;
    verticalScrollBar()->setValue(int(std::lround(row * (pageSizePx(zoom_).height() + gap()))));
    current_ = page;
    emit currentPageChanged(page);
}

void PreviewPages::updateCurrent() {
    if (current_ < 0) return;  // a page is being shown
    // The page that fills most of the view; the first of those on a tie.
    const QRectF room(QPointF(0, 0), QSizeF(viewport()->size()));
    int best = current_;
    qreal most = 0;
    const int n = pageCount();
    const Grid g = grid();
    const qreal rowHeight = pageSizePx(zoom_).height() + gap();
    // The search starts at the row at the top of the view, which skips the rows above it.
    const int firstRow = std::max(0, int((verticalScrollBar()->value() - gap()) / std::max<qreal>(1, rowHeight)));
    for (int row = firstRow; row < g.rows; ++row) {
        bool any = false;
        for (int column = 0; column < g.columns; ++column) {
            const int index = row * g.columns + column - g.firstPlace;
            if (index < 0 || index >= n) continue;
            const QRectF shown = pageRect(index) & room;
            if (shown.isEmpty()) continue;
            any = true;
            const qreal area = shown.width() * shown.height();
            // A later page must be bigger by more than half a pixel, so on a tie the earlier page
            // wins.
            if (area > most + 0.5) {
                most = area;
                best = index + 1;
            }
        }
        // The first row after the visible ones that shows nothing ends the search.
        if (!any && row > firstRow) break;
    }
    best = std::clamp(best, 1, std::max(1, n));
    if (best != current_) {
        current_ = best;
        emit currentPageChanged(best);
    }
}

void PreviewPages::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    relayout(true);
}

void PreviewPages::scrollContentsBy(int dx, int dy) {
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    updateCurrent();
}

void PreviewPages::wheelEvent(QWheelEvent* e) {
    if (!(e->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    // A wheel notch is 120 units and each notch zooms by 1.25; a smaller delta divides to 0 and is
    // ignored.
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0) setZoom(zoom_ * std::pow(1.25, steps));
    e->accept();
}

QPixmap PreviewPages::drawn(int index, const QSize& size) {
    // The page is drawn on white and scaled from points to the picture's pixels; drawn_ counts
    // every rendering.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        const QSizeF points = view_->pageSize();
        p.scale(size.width() / points.width(), size.height() / points.height());
        view_->drawPage(p, index);
    }
    ++drawn_;
    QPixmap picture = QPixmap::fromImage(std::move(image));
    picture.setDevicePixelRatio(devicePixelRatioF());
    return picture;
}

void PreviewPages::dropFarPictures(int first, int last) {
    // At 4 bytes a pixel a 1587×2245 picture takes about 14.3 MB, so the 96 MB budget keeps six of
    // them.
    const qint64 each = qint64(pictureSize_.width()) * pictureSize_.height() * 4;
    while (!pictures_.isEmpty() && qint64(pictures_.size()) * each > keptBytes) {
        int farthest = -1, distance = -1;
        for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it) {
            // Pages from first to last are at distance 0; the others by how many indices they lie
            // outside that range.
            const int d = it.key() < first ? first - it.key() : it.key() > last ? it.key() - last : 0;
            if (d > distance) {
                distance = d;
                farthest = it.key();
            }
        }
        // When only pages in view remain, they are all kept even if the budget is exceeded.
        if (distance <= 0) break;  // every picture kept is in view
        pictures_.remove(farthest);
    }
}

void PreviewPages::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    p.fillRect(e->rect(), desk);
    const int n = pageCount();
    if (n < 1) return;
    const Grid g = grid();
    const qreal rowHeight = pageSizePx(zoom_).height() + gap();
    // The first row's band begins half a gap above its pages, so the floor divisions below assign
    // each gap to a row.
    const qreal top = pageRect(-g.firstPlace).top() - gap() / 2;  // the first row's band
    const int firstRow = std::clamp(int(std::floor((e->rect().top() - top) / rowHeight)), 0, g.rows - 1);
    const int lastRow = std::clamp(int(std::floor((e->rect().bottom() - top) / rowHeight)), 0, g.rows - 1);
    QElapsedTimer clock;
    clock.start();
    bool missing = false, drewOne = false;
    int first = n, last = -1;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < g.columns; ++column) {
            const int index = row * g.columns + column - g.firstPlace;
            if (index < 0 || index >= n) continue;
            const QRectF page = pageRect(index);
            // The rectangle is widened by the shadow's depth (a hundredth of the width, plus 2 px)
            // so that exposing the shadow alone still repaints it.
            if (!page.adjusted(0, 0, page.width() / 100 + 2, page.width() / 100 + 2).intersects(e->rect())) continue;
            first = std::min(first, index);
            last = std::max(last, index);
            shadow(p, page);
            // Above largestPicture the page is drawn as vectors, clipped to the part exposed, and
            // no pixmap is cached.
            if (qint64(pictureSize_.width()) * pictureSize_.height() * 4 > largestPicture) {
                p.save();
                p.setClipRect(page & QRectF(e->rect()));
                p.translate(page.topLeft());
                p.scale(page.width() / view_->pageSize().width(), page.height() / view_->pageSize().height());
                p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
                view_->drawPage(p, index);
                p.restore();
                ++drawn_;
                continue;
            }
            auto it = pictures_.find(index);
            // Each paint renders at least one new picture whatever the time, and more only while
            // within the 40 ms budget.
            if (it == pictures_.end() && (!drewOne || clock.elapsed() < drawBudgetMs)) {
                it = pictures_.insert(index, drawn(index, pictureSize_));
                drewOne = true;
            }
            if (it == pictures_.end()) {
                // A page not yet rendered is shown blank white until a later paint.
                p.fillRect(page, Qt::white);
                missing = true;
            } else {
                p.drawPixmap(page.topLeft(), *it);
            }
        }
    }
    if (last >= 0) dropFarPictures(first, last);
    // A zero-delay timer asks for another paint to render the remaining pages; finishing_ stops a
    // second one being queued while one is pending.
    if (missing && !finishing_) {
        finishing_ = true;
        QTimer::singleShot(0, this, [this] {
            finishing_ = false;
            viewport()->update();
        });
    }
}
