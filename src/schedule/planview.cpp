/*
 * Lays out a PDF's pages at the current scale, asks the document for pictures of the pages near
 * the viewport, keeps those pictures in a bounded cache and paints them with markups on top.
 * Resizing, scrolling and zooming each call scheduleRenders(), which waits 30 ms and then runs
 * requestRenders(); that compares what is wanted with the tickets in inFlight_ and only restarts
 * requests when the two differ. onRendered() stores each picture under its page and repaints. A
 * new markup is drawn from overlays_ until a picture whose revision reaches its change number
 * arrives, and fileChanged() raises shows_ so that older pictures are asked for again. relayout()
 * must run before pageRect() and the painting have any pages.
 */
#include "schedule/planview.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "records/badges.h"
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// Counted in content pixels, so the margin does not grow with zoom.
constexpr double kMargin = 12;  // around the pages and between them, in pixels
// Caps the longest side of one picture, so a page zoomed past this size gets a coarse whole-page
// picture plus a sharp picture of the visible part only.
constexpr int kMaxPictureSide = 4096;  // largest picture side asked for
// Upper bound on the summed bytes of all cached pictures; evict() removes pictures until the total
// is at or below it.
constexpr qint64 kCacheBytes = 256ll * 1024 * 1024;
const QColor kBackdrop(58, 58, 60);

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

PlanView::PlanView(const QString& path, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(std::make_unique<PlanDocument>(path))
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::OpenHandCursor);
    horizontalScrollBar()->setSingleStep(40);
    verticalScrollBar()->setSingleStep(40);
    // A single-shot timer started only when idle groups many scroll or resize steps into one
    // request pass at most every 30 ms.
    renderTimer_.setSingleShot(true);
    renderTimer_.setInterval(30);
    connect(&renderTimer_, &QTimer::timeout, this, &PlanView::requestRenders);
    connect(doc_.get(), &PlanDocument::rendered, this, &PlanView::onRendered);
    connect(doc_.get(), &PlanDocument::fileChanged, this, &PlanView::onFileChanged);
    // A successful save ends a failing streak, so the next failure is reported again.
    connect(doc_.get(), &PlanDocument::saved, this, [this] { failedStreak_ = false; });
    connect(doc_.get(), &PlanDocument::saveFailed, this, [this](const QString& file, const QString& reason) {
        // Said once per failing streak; the markups stay and the next save writes them all.
        if (failedStreak_)
            return;
        failedStreak_ = true;
        TnAlert::show(QStringLiteral("Couldn't save the markup"),
                      QStringLiteral("The plan sheet could not be written: ") + file + QStringLiteral("\n") + reason +
                          QStringLiteral("\nThe markup is kept and is written again with the next change."));
    });
    setMinimumSize(200, 200);
}

PlanView::~PlanView() = default;

// Counts user-perceived characters, so an accented letter or an emoji made of several code points
// counts once. "Fix" has 3 and gives 8·3+16 = 40, raised to 80; "Check beam size" has 15 and gives
// 136; an empty string has no boundary past 0 and gives 80.
double PlanView::noteWidth(const QString& text)
{
    int graphemes = 0;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    while (f.toNextBoundary() > 0)
        ++graphemes;
    return std::max(8.0 * graphemes + 16.0, 80.0);
}

// Recomputes every page rectangle and the scroll ranges. The width scale is chosen so that the
// widest page fills the viewport less the margins; narrower pages are centred in that column, and
// each page sits below the last with a margin in between.
void PlanView::relayout()
{
    rects_.clear();
    content_ = QSizeF();
    // A document that is not ready leaves no rectangles, so painting, hit tests and render
    // requests all find no pages.
    if (doc_->state() != PlanDocument::State::ready)
        return;
    double widest = 0;
    for (int i = 0; i < doc_->pageCount(); ++i)
        widest = std::max(widest, doc_->pageSize(i).width());
    // The floor of 50 pixels keeps a tiny viewport from giving a zero or negative scale.
    const double avail = std::max(50.0, viewport()->width() - 2 * kMargin);
    fitScale_ = widest > 0 ? avail / widest : 1.0;
    const double s = scale();
    double y = kMargin;
    for (int i = 0; i < doc_->pageCount(); ++i) {
        const QSizeF sz = doc_->pageSize(i) * s;
        rects_ << QRectF(kMargin + (widest * s - sz.width()) / 2, y, sz.width(), sz.height());
        y += sz.height() + kMargin;
    }
    content_ = QSizeF(widest * s + 2 * kMargin, y);
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(content_.width())) - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content_.height())) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

QRectF PlanView::contentRect(int page) const { return rects_.value(page); }

QRectF PlanView::pageRect(int page) const
{
    if (page < 0 || page >= rects_.size())
        return {};
    // When the content is narrower than the viewport (zoom below 1), it is centred horizontally
    // instead of scrolled.
    const double offX = std::max(0.0, (viewport()->width() - content_.width()) / 2);
    return rects_[page].translated(offX - horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

// Keeps the content point under the anchor fixed on screen. The point is taken in content
// coordinates, every content coordinate is scaled by the zoom ratio, and the scroll bars are set
// so that point lands back at the anchor. A negative anchor x means the viewport centre. Zoom is
// kept between 0.1 and 32, and nothing changes while the document is not ready.
void PlanView::setZoom(double zoom, const QPointF& anchorIn)
{
    zoom = std::clamp(zoom, 0.1, 32.0);
    if (zoom == zoom_ || doc_->state() != PlanDocument::State::ready)
        return;
    const QPointF anchor = anchorIn.x() < 0 ? QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0) : anchorIn;
    const double offX = std::max(0.0, (viewport()->width() - content_.width()) / 2);
    // Content coordinates of the anchor at the old zoom, with any centring offset removed.
    const QPointF c(anchor.x() - offX + horizontalScrollBar()->value(), anchor.y() + verticalScrollBar()->value());
    const double ratio = zoom / zoom_;
    zoom_ = zoom;
    relayout();
    const double newOffX = std::max(0.0, (viewport()->width() - content_.width()) / 2);
    horizontalScrollBar()->setValue(int(std::lround(c.x() * ratio - anchor.x() + newOffX)));
    verticalScrollBar()->setValue(int(std::lround(c.y() * ratio - anchor.y())));
    viewport()->update();
    scheduleRenders();
}

void PlanView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    relayout();
    scheduleRenders();
}

void PlanView::scrollContentsBy(int, int)
{
    viewport()->update();
    scheduleRenders();
}

void PlanView::scheduleRenders()
{
    if (!renderTimer_.isActive())
        renderTimer_.start();
}

// Builds the list of pictures wanted for the pages within half a viewport height above or below
// the view. If it matches the tickets already in flight exactly, those requests are left to
// finish; otherwise all are cancelled and the whole list is asked for again.
void PlanView::requestRenders()
{
    if (doc_->state() != PlanDocument::State::ready)
        return;
    const QRectF view = viewport()->rect();
    const double s = scale();
    QHash<int, QList<Want>> wanted;
    for (int i = 0; i < rects_.size(); ++i) {
        const QRectF r = pageRect(i);
        if (!r.intersects(view.adjusted(0, -view.height() / 2, 0, view.height() / 2)))
            continue;
        const QSizeF pts = doc_->pageSize(i);
        // The largest pixels-per-point at which the page's longest side still fits
        // kMaxPictureSide; for a 612×792 point page that is 4096/792 ≈ 5.17.
        const double cap = kMaxPictureSide / std::max(pts.width(), pts.height());
        const int rev = shows_;
        // The hash's operator[] adds an empty entry for a page seen for the first time, which then
        // counts as having no picture.
        const Images& im = images_[i];
        // At or below the cap, one whole-page picture at the exact scale is enough. A picture at
        // another scale or an older revision is asked for again.
        if (s <= cap) {
            if (im.base.isNull() || im.baseScale != s || im.baseRevision != rev)
                wanted[i] << Want{false, s, {}, rev};
        } else {
            if (im.base.isNull() || im.baseScale != cap || im.baseRevision != rev)
                wanted[i] << Want{false, cap, {}, rev};
            // The sharp picture covers what is visible of the page, with a margin for small moves.
            const QRect px = view.adjusted(-128, -128, 128, 128)
                                 .intersected(r)
                                 .translated(-r.topLeft())
                                 .toAlignedRect()
                                 .intersected(QRect(0, 0, kMaxPictureSide, kMaxPictureSide).translated(
                                     std::max(0, int(view.left() - r.left()) - 128),
                                     std::max(0, int(view.top() - r.top()) - 128)));
            // An existing region still serves if it has the current scale and revision and holds
            // all of the visible part of the page, without the 128-pixel margin, so small scrolls
            // do not trigger a new render.
            const bool covered = !im.region.isNull() && im.regionScale == s && im.regionRevision == rev &&
                                 im.regionPx.contains(px.intersected(view.translated(-r.topLeft()).toAlignedRect()));
            if (!px.isEmpty() && !covered)
                wanted[i] << Want{true, s, px, rev};
        }
    }
    // Renders still on their way that are still wanted are left alone; otherwise start afresh.
    QList<std::pair<int, Want>> flying = inFlight_.values();
    bool same = true;
    int count = 0;
    // Each wanted picture must match some in-flight one, and the counts must agree so that no
    // stale extra request is left running.
    for (auto it = wanted.cbegin(); it != wanted.cend() && same; ++it)
        for (const Want& w : it.value()) {
            ++count;
            same = std::any_of(flying.begin(), flying.end(),
                               [&](const auto& f) { return f.first == it.key() && f.second == w; });
        }
    if (same && count == flying.size())
        return;
    // Cancelling first keeps the document from working on pictures that are no longer wanted;
    // their late results also find no ticket in onRendered().
    doc_->cancelRenders();
    inFlight_.clear();
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        for (const Want& w : it.value())
            inFlight_.insert(doc_->requestRender(it.key(), w.scale, w.px), {it.key(), w});
}

void PlanView::onFileChanged(int change)
{
    // Taking the maximum means a late signal for an older change cannot lower the revision that
    // new requests carry.
    shows_ = std::max(shows_, change);
    scheduleRenders();
}

// Results whose ticket is not in flight, for example ones cancelled by requestRenders(), are
// dropped. The revision stored is the one the document reports the picture shows, not the one that
// was asked for.
void PlanView::onRendered(quint64 ticket, int page, double, const QRect&, const QImage& image, int shows)
{
    const auto it = inFlight_.constFind(ticket);
    if (it == inFlight_.cend())
        return;
    const Want w = it.value().second;
    inFlight_.erase(it);
    Images& im = images_[page];
    if (w.region) {
        im.region = image;
        im.regionPx = w.px;
        im.regionScale = w.scale;
        im.regionRevision = shows;
    } else {
        im.base = image;
        im.baseScale = w.scale;
        im.baseRevision = shows;
    }
    // Marks the page as just used for the least-recently-used eviction.
    im.used = ++useClock_;
    // A markup drawn by hand until now is in the picture from here on.
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                   [&](const Overlay& o) { return o.page == page && o.change <= im.baseRevision; }),
                    overlays_.end());
    evict();
    viewport()->update();
}

// Removes the least recently used page's pictures, both whole-page and region, until the cache
// fits its budget. Pages that intersect the viewport are never removed, so the loop stops early
// when only visible pages are left and the cache may stay above budget.
void PlanView::evict()
{
    auto bytes = [this] {
        qint64 n = 0;
        for (const Images& im : std::as_const(images_))
            n += im.base.sizeInBytes() + im.region.sizeInBytes();
        return n;
    };
    const QRectF view = viewport()->rect();
    while (bytes() > kCacheBytes) {
        int oldest = -1;
        for (auto it = images_.cbegin(); it != images_.cend(); ++it)
            if (!pageRect(it.key()).intersects(view) && (oldest < 0 || it.value().used < images_[oldest].used))
                oldest = it.key();
        if (oldest < 0)
            break;
        images_.remove(oldest);
    }
}

void PlanView::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const QRect exposed = e->rect();
    // The whole exposed area is filled each time, which the opaque-paint attribute set in the
    // constructor relies on.
    p.fillRect(exposed, kBackdrop);
    if (doc_->state() != PlanDocument::State::ready) {
        p.setPen(QColor(235, 235, 240));
        p.setFont(tnFont(13, QFont::Medium));
        p.drawText(viewport()->rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                   PlanDocument::message(doc_->state()));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = scale();
    for (int i = 0; i < rects_.size(); ++i) {
        const QRectF r = pageRect(i);
        const QRectF ex = r.intersected(exposed);
        if (ex.isEmpty())
            continue;
        p.fillRect(ex, Qt::white);
        auto it = images_.find(i);
        if (it != images_.end()) {
            Images& im = it.value();
            im.used = ++useClock_;
            if (!im.base.isNull()) {
                // kx and ky convert view pixels to picture pixels, so the base picture stretches
                // to the page whatever scale it was made at.
                const double kx = im.base.width() / r.width(), ky = im.base.height() / r.height();
                const QRectF src((ex.left() - r.left()) * kx, (ex.top() - r.top()) * ky, ex.width() * kx,
                                 ex.height() * ky);
                p.drawImage(ex, im.base, src);
            }
            // A region is drawn only at the current scale, where it maps one to one onto view
            // pixels; at any other scale only the base picture shows.
            if (!im.region.isNull() && im.regionScale == s) {
                const QRectF target = QRectF(im.regionPx).translated(r.topLeft());
                const QRectF rex = target.intersected(exposed);
                if (!rex.isEmpty())
                    p.drawImage(rex, im.region, rex.translated(-target.topLeft()));
            }
        }
        for (const Overlay& o : std::as_const(overlays_))
            if (o.page == i)
                drawMark(p, r, o.mark);
        // Previews the gesture in progress once the pointer has moved, built the same way as the
        // markup that release will add.
        if (gesturePage_ == i && dragged_) {
            PlanMark m;
            m.color = color_;
            if (tool_ == QLatin1String("pen")) {
                m.kind = PlanMark::Kind::pen;
                m.points = stroke_;
            } else {
                m.kind = tool_ == QLatin1String("box") ? PlanMark::Kind::box : PlanMark::Kind::highlight;
                m.rect = QRectF(start_, current_).normalized();
            }
            drawMark(p, r, m);
        }
    }
}

// Mark coordinates run from 0 to 1 across the page, so marks follow the page at every zoom. Line
// widths and the font size are given in points and multiplied by the scale.
void PlanView::drawMark(QPainter& p, const QRectF& r, const PlanMark& m) const
{
    auto at = [&](const QPointF& n) { return QPointF(r.left() + n.x() * r.width(), r.top() + n.y() * r.height()); };
    const QRectF box(at(m.rect.topLeft()), at(m.rect.bottomRight()));
    const double s = scale();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (m.kind) {
    case PlanMark::Kind::pen: {
        QPainterPath path;
        for (int i = 0; i < m.points.size(); ++i)
            i == 0 ? path.moveTo(at(m.points[i])) : path.lineTo(at(m.points[i]));
        p.setPen(QPen(m.color, 3 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        break;
    }
    case PlanMark::Kind::box:
        p.setPen(QPen(m.color, 3 * s));
        p.setBrush(Qt::NoBrush);
        // Insetting by half the 3-point pen keeps the whole stroke inside the marked rectangle.
        p.drawRect(box.adjusted(1.5 * s, 1.5 * s, -1.5 * s, -1.5 * s));
        break;
    case PlanMark::Kind::highlight: {
        // Highlights always use the translucent system yellow and ignore the mark's colour.
        QColor c = SysColor::yellow();
        c.setAlphaF(0.35);
        p.fillRect(box, c);
        break;
    }
    case PlanMark::Kind::note: {
        p.fillRect(box, Qt::white);
        p.setPen(QPen(Qt::black, 1.5 * s));
        p.drawRect(box);
        QFont f(QStringLiteral("Helvetica"));
        // At least 1 pixel, so a very small scale still gives a valid font size.
        f.setPixelSize(std::max(1, int(std::lround(14 * s))));
        f.setBold(true);
        p.setFont(f);
        p.setPen(m.color);
        p.drawText(box.adjusted(2 * s, 0, -2 * s, 0), Qt::AlignLeft | Qt::AlignVCenter, m.text);
        break;
    }
    }
    p.restore();
}

// Returns the page under pos. When nearest is set and no page contains pos, it returns the page
// with the smallest squared distance to pos instead. It returns -1 when there are no pages, or
// when nearest is not set and no page contains pos.
int PlanView::pageAt(const QPointF& pos, bool nearest) const
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < rects_.size(); ++i) {
        const QRectF r = pageRect(i);
        if (r.contains(pos))
            return i;
        const double dx = std::max({r.left() - pos.x(), 0.0, pos.x() - r.right()});
        const double dy = std::max({r.top() - pos.y(), 0.0, pos.y() - r.bottom()});
        const double d = dx * dx + dy * dy;
        if (nearest && (best < 0 || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QPointF PlanView::normalised(int page, const QPointF& pos) const
{
    const QRectF r = pageRect(page);
    // Clamping pins points outside the page to its nearest edge, so a drag that leaves the page
    // keeps marking along the border.
    return QPointF(clamp01((pos.x() - r.left()) / r.width()), clamp01((pos.y() - r.top()) / r.height()));
}

void PlanView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || doc_->state() != PlanDocument::State::ready)
        return QAbstractScrollArea::mousePressEvent(e);
    if (tool_ == QLatin1String("pan")) {
        panning_ = true;
        panFrom_ = e->position().toPoint();
        panScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    // The nearest page is used, so a press in the margin between pages still starts a markup.
    const int page = pageAt(e->position(), true);
    if (page < 0)
        return;
    const QPointF at = normalised(page, e->position());
    if (tool_ == QLatin1String("text")) {
        TnSystem::Prompt ask;
        ask.title = QStringLiteral("Markup note");
        ask.message = QStringLiteral("Markup note");
        ask.accept = QStringLiteral("Add");
        const std::optional<QString> text = TnSystem::prompt(this, ask);
        if (!text || text->isEmpty())
            return;
        const QSizeF pts = doc_->pageSize(page);
        PlanMark m;
        m.kind = PlanMark::Kind::note;
        m.color = color_;
        m.text = *text;
        // The left edge at the click, the top 4 points above it, 28 points high.
        m.rect = QRectF(at.x(), at.y() - 4.0 / pts.height(), noteWidth(*text) / pts.width(), 28.0 / pts.height());
        addMark(page, m);
        return;
    }
    gesturePage_ = page;
    start_ = current_ = at;
    // The stroke starts with the press point, so a pen drag with one move already has two points.
    stroke_ = {at};
    dragged_ = false;
}

void PlanView::mouseMoveEvent(QMouseEvent* e)
{
    if (panning_) {
        const QPoint d = e->position().toPoint() - panFrom_;
        horizontalScrollBar()->setValue(panScroll_.x() - d.x());
        verticalScrollBar()->setValue(panScroll_.y() - d.y());
        return;
    }
    if (gesturePage_ < 0)
        return;
    const QPointF at = normalised(gesturePage_, e->position());
    if (tool_ == QLatin1String("pen"))
        stroke_ << at;
    current_ = at;
    dragged_ = true;
    // Only the gesture's page is repainted while dragging.
    viewport()->update(pageRect(gesturePage_).toAlignedRect());
}

void PlanView::mouseReleaseEvent(QMouseEvent* e)
{
    if (panning_) {
        panning_ = false;
        viewport()->setCursor(Qt::OpenHandCursor);
        return;
    }
    if (gesturePage_ < 0)
        return QAbstractScrollArea::mouseReleaseEvent(e);
    const int page = gesturePage_;
    gesturePage_ = -1;
    // dragged_ is already false here, so the early return leaves the gesture state fully reset.
    if (!dragged_)
        return;  // a click without a drag adds nothing
    dragged_ = false;
    PlanMark m;
    m.color = color_;
    if (tool_ == QLatin1String("pen")) {
        if (stroke_.size() < 2)
            return;
        m.kind = PlanMark::Kind::pen;
        m.points = stroke_;
    } else {
        m.kind = tool_ == QLatin1String("box") ? PlanMark::Kind::box : PlanMark::Kind::highlight;
        m.rect = QRectF(start_, current_).normalized();
        // A drag along a straight horizontal or vertical line gives a zero-area rectangle, which
        // is dropped.
        if (m.rect.width() <= 0 || m.rect.height() <= 0)
            return;
    }
    addMark(page, m);
}

void PlanView::addMark(int page, const PlanMark& m)
{
    // The document returns the change number under which it saved the mark; 0 means it took
    // nothing, and then the view keeps no overlay or undo entry.
    const int change = doc_->addMark(page, m);
    if (change == 0)
        return;
    overlays_ << Overlay{page, m, change};
    added_ << std::pair{page, change};
    viewport()->update();
    scheduleRenders();
    emit marksChanged();
}

void PlanView::undoLast()
{
    // Only marks this view added can be undone, newest first, and only when the document's own
    // undo succeeds.
    if (added_.isEmpty() || !doc_->undoLast())
        return;
    const int change = added_.takeLast().second;
    // The mark may still be drawn by hand: it goes at once; otherwise the picture made once the
    // file no longer holds it drops it.
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [&](const Overlay& o) { return o.change == change; }),
                    overlays_.end());
    viewport()->update();
    scheduleRenders();
    emit marksChanged();
}

void PlanView::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units and zooms by 1.2; two notches give 1.44, and one notch back
        // divides by 1.2.
        const double steps = e->angleDelta().y() / 120.0;
        setZoom(zoom_ * std::pow(1.2, steps), e->position());
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

void PlanView::setTool(const QString& tool)
{
    tool_ = tool;
    viewport()->setCursor(tool == QLatin1String("pan") ? Qt::OpenHandCursor : Qt::CrossCursor);
}
