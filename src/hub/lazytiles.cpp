#include "hub/lazytiles.h"
#include "kit/tnaccess.h"
#include "shell/focusorder.h"
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <algorithm>

LazyTiles::LazyTiles(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LazyTiles::setCount(qsizetype count)
{
    const bool grew = count != count_;
    count_ = count;
    if (grew)
        updateGeometry();
    place(true);
}

QList<QWidget*> LazyTiles::tiles() const
{
    QList<QWidget*> out;
    out.reserve(placed_.size());
    for (const Placed& p : placed_)
        out.append(p.tile);
    return out;
}

qsizetype LazyTiles::indexOf(const QWidget* tile) const
{
    for (const Placed& p : placed_)
        if (p.tile == tile)
            return p.index;
    return -1;
}

QSize LazyTiles::sizeHint() const
{
    const qsizetype rows = (count_ + columns_ - 1) / columns_;
    const int h = rows == 0 ? 0 : int(rows * (tileHeight() + gap()) - gap());
    const QMargins m = contentsMargins();
    return {minimumTileWidth() + m.left() + m.right(), h + m.top() + m.bottom()};
}

QSize LazyTiles::minimumSizeHint() const { return sizeHint(); }

void LazyTiles::relayout()
{
    columns_ = std::max(1, columnsFor(contentsRect().width()));
    updateGeometry();
    place(true);
}

void LazyTiles::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int columns = std::max(1, columnsFor(contentsRect().width()));
    if (columns != columns_) {
        columns_ = columns;
        updateGeometry();  // as many rows as the new columns need
    }
    place(false);
}

void LazyTiles::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    place(false);  // a scroll area moving this widget itself
}

void LazyTiles::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    watchAncestors();
    place(false);
}

void LazyTiles::watchAncestors()
{
    // A scroll area moves the page this sits on, not this widget: its ancestors' moves and
    // resizes change what is in view.
    for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!watched_.contains(w)) {
            w->installEventFilter(this);
            watched_.append(w);
            connect(w, &QObject::destroyed, this, [this, w] { watched_.removeAll(w); });
        }
}

bool LazyTiles::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        place(false);
    return QWidget::eventFilter(watched, event);
}

QRect LazyTiles::inView() const { return TnAccess::visiblePart(this); }

QRect LazyTiles::tileRect(qsizetype index) const { return tileRect(index, tileHeight()); }

QRect LazyTiles::tileRect(qsizetype index, int height) const
{
    const QRect c = contentsRect();
    const int g = gap(), step = height + g;
    const int col = int(index % columns_);
    const qsizetype row = index / columns_;
    // Columns share the width; the gaps between them are equal.
    const int x0 = c.left() + col * (c.width() + g) / columns_;
    const int x1 = c.left() + (col + 1) * (c.width() + g) / columns_ - g;
    return {x0, int(c.top() + row * step), std::max(0, x1 - x0), height};
}

void LazyTiles::place(bool refill)
{
    if (placing_)
        return;
    placing_ = true;
    qsizetype first = 0, last = 0;
    // Asked once per placing: a tile's height may take measuring (fonts, a sample row).
    const int height = tileHeight();
    const QRect view = inView();
    if (!view.isEmpty() && count_ > 0) {
        const int step = std::max(1, height + gap());
        const int top = view.top() - contentsRect().top(), bottom = view.bottom() - contentsRect().top();
        const qsizetype rows = (count_ + columns_ - 1) / columns_;
        // One row more on each side, so that a scroll step rarely has to fill a tile.
        const qsizetype firstRow = std::clamp<qsizetype>(top / step - 1, 0, rows);
        const qsizetype lastRow = std::clamp<qsizetype>(bottom / step + 2, 0, rows);
        first = firstRow * columns_;
        last = std::min(count_, lastRow * columns_);
    }

    // Tiles keep their rows while in view; the tile with the keyboard focus keeps its row even
    // out of view, so focus never jumps to another project.
    QList<Placed> kept;
    const QWidget* focus = QApplication::focusWidget();
    for (const Placed& p : std::as_const(placed_)) {
        const bool focused = focus && (p.tile == focus || p.tile->isAncestorOf(focus));
        if (p.index < count_ && ((p.index >= first && p.index < last) || focused))
            kept.append(p);
        else
            spare_.append(p.tile);
    }
    bool changed = kept.size() != placed_.size();
    QList<Placed> next;
    next.reserve(last - first + 1);
    qsizetype k = 0;
    auto takeKept = [&](qsizetype below) {
        while (k < kept.size() && kept[k].index < below)
            next.append(kept[k++]);
    };
    for (qsizetype i = first; i < last; ++i) {
        takeKept(i);
        if (k < kept.size() && kept[k].index == i) {
            next.append(kept[k++]);
            if (refill)
                fill(next.last().tile, i);
            continue;
        }
        QWidget* tile = spare_.isEmpty() ? makeTile() : spare_.takeLast();
        fill(tile, i);
        next.append({i, tile});
        changed = true;
    }
    takeKept(count_ + 1);
    for (const Placed& p : next) {
        if (refill && (p.index < first || p.index >= last))
            fill(p.tile, p.index);
        const QRect r = tileRect(p.index, height);
        if (p.tile->geometry() != r)
            p.tile->setGeometry(r);
        if (!p.tile->isVisible())
            p.tile->show();
    }
    for (QWidget* t : std::as_const(spare_))
        if (!t->isHidden())
            t->hide();
    placed_ = next;
    // Tab goes through the tiles in row order, where the grid stands among the screen's controls
    // (tiles made later would otherwise come after everything below the grid).
    if (changed) {
        QList<QWidget*> tiles;
        tiles.reserve(placed_.size());
        for (const Placed& p : std::as_const(placed_))
            tiles.append(p.tile);
        FocusOrder::tabThrough(this, tiles);
    }
    placing_ = false;
}

QWidget* LazyTiles::reveal(qsizetype index)
{
    if (index < 0 || index >= count_)
        return nullptr;
    for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(this)) {
            const QRect r = tileRect(index);
            const QPoint centre = mapTo(area->widget(), r.center());
            area->ensureVisible(centre.x(), centre.y(), r.width() / 2, r.height() / 2);
            break;
        }
    place(false);
    for (const Placed& p : std::as_const(placed_))
        if (p.index == index)
            return p.tile;
    // Not in view (no scroll area brings it there): made all the same, and kept while it has focus.
    QWidget* tile = spare_.isEmpty() ? makeTile() : spare_.takeLast();
    fill(tile, index);
    tile->setGeometry(tileRect(index));
    tile->show();
    const auto at = std::find_if(placed_.begin(), placed_.end(), [index](const Placed& p) { return p.index > index; });
    placed_.insert(at, {index, tile});
    return tile;
}

bool LazyTiles::focusNextPrevChild(bool next)
{
    const QWidget* focus = QApplication::focusWidget();
    for (const Placed& p : std::as_const(placed_))
        if (focus && (p.tile == focus || p.tile->isAncestorOf(focus))) {
            const qsizetype to = p.index + (next ? 1 : -1);
            if (to < 0 || to >= count_)
                break;
            if (QWidget* tile = reveal(to)) {
                tile->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
            break;
        }
    return QWidget::focusNextPrevChild(next);
}
