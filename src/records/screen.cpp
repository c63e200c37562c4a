#include "screen.h"
#include "kit/tnfocus.h"
#include "badges.h"
#include "editor.h"
#include "fieldeditor.h"
#include "store/fmt.h"
#include "inputs.h"
#include "listlogic.h"
#include "shell/emptystate.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "kit/tnaccess.h"
#include "kit/tncontrols.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printcenter.h"
#include "output/printreports.h"
#include "store/db.h"
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QListView>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

const QString kProject = QStringLiteral("__project");

// The x ranges of the columns inside a row's content width (spacing 8; "number" at most 44,
// the compliance status 110, every other column an equal share of the rest).
QList<QPair<qreal, qreal>> columnSpans(const QList<FD>& cols, bool compliance, qreal width) {
    const qreal gap = tnLen(8);
    const int n = int(cols.size()) + (compliance ? 1 : 0);
    QList<QPair<qreal, qreal>> out;
    if (n == 0) return out;
    qreal fixed = 0;
    int flex = 0;
    for (const FD& c : cols) {
        if (c.key == QLatin1String("number")) fixed += tnLen(44);
        else ++flex;
    }
    if (compliance) fixed += tnLen(110);
    const qreal rest = std::max<qreal>(0, width - fixed - gap * (n - 1));
    const qreal share = flex ? rest / flex : 0;
    qreal x = 0;
    for (const FD& c : cols) {
        const qreal w = c.key == QLatin1String("number") ? tnLen(44) : share;
        out.append({x, w});
        x += w + gap;
    }
    if (compliance) out.append({x, tnLen(110)});
    return out;
}

// The row's rounded box inside its item rectangle, and its content (where the cells stand).
QRectF rowBox(const QRect& item) { return QRectF(item).adjusted(tnLen(6), tnLen(1), -tnLen(6), -tnLen(1)); }
QRectF rowContent(const QRect& item) { return rowBox(item).adjusted(tnLen(8), tnLen(7), -tnLen(8), -tnLen(7)); }

QFont headerFont() {
    QFont f = tnFont(9.5, TnWeight::heavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tnLen(1.0));
    return f;
}

}  // namespace

// The header row above the list.
class ListHeader : public QWidget {
public:
    explicit ListHeader(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    void setColumns(const QList<FD>& cols, bool compliance) {
        if (cols == cols_ && compliance == compliance_) return;
        cols_ = cols;
        compliance_ = compliance;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        return {100, int(std::ceil(QFontMetricsF(headerFont()).height() + 2 * tnLen(8)))};
    }
    // The rows' viewport: the header splits the viewport's width, not its own, so that a scroll
    // bar beside the rows does not shift the cells away from their headers. While the rows are
    // hidden (the empty state stands in their place) the viewport keeps a stale size, so the
    // header then splits its own width.
    void follow(QWidget* viewport) {
        viewport_ = viewport;
        viewport->installEventFilter(this);
    }
    // The header cells in header coordinates.
    QList<QRectF> cellRects() const {
        const qreal inset = tnLen(14);
        const int w = viewport_ && viewport_->isVisibleTo(window()) ? viewport_->width() : width();
        QList<QRectF> out;
        for (const auto& s : columnSpans(cols_, compliance_, w - 2 * inset))
            out.append(QRectF(inset + s.first, 0, s.second, height()));
        return out;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == viewport_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide))
            update();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const TnTheme& t = tnTheme();
        QColor bg = t.raised;
        bg.setAlphaF(0.5);
        p.fillRect(rect(), bg);
        const QList<QRectF> cells = cellRects();
        p.setFont(headerFont());
        p.setPen(t.dim);
        for (int i = 0; i < cells.size(); ++i) {
            const QString label = i < cols_.size() ? cols_[i].label.toUpper() : QStringLiteral("STATUS");
            p.drawText(cells[i], Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetricsF(p.font()).elidedText(label, Qt::ElideRight, cells[i].width()));
        }
    }

private:
    QWidget* viewport_ = nullptr;
    QList<FD> cols_;
    bool compliance_ = false;
};

// Paints one whole row (all its cells) from the record in the store.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(RecordListModel* model, QString module, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), module_(std::move(module)) {
        // A cell's text may show other records (a project's name, a contact): any write forgets
        // them all, as do another look or zoom (other fonts).
        connect(&DB::shared(), &DB::changed, this, [this] { texts_.clear(); });
        tnOnAppearance(this, [this] { texts_.clear(); });
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const qreal text = QFontMetricsF(tnFont(12.5, TnWeight::semibold)).height();
        const qreal pill = QFontMetricsF(tnFont(10.5, TnWeight::bold)).height() + 2 * tnLen(2);
        return {100, int(std::ceil(std::max(text, pill) + 2 * tnLen(7) + tnLen(2)))};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override {
        const Rec* r = model_->recAt(idx.row());
        if (!r) return;
        const TnTheme& t = tnTheme();
        const bool selected = Nav::shared().selectedIn(module_) == r->id;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF box = rowBox(opt.rect);
        const QPainterPath shape = TnPaint::rounded(box, tnLen(10));
        QColor fill = selected ? t.accent : t.panel;
        fill.setAlphaF(0.35);
        if (selected) {
            p->fillPath(shape, fill);
            TnPaint::innerBorder(p, shape, 1.0, t.accent);
        } else {
            p->drawPixmap(opt.rect.topLeft(), plainBox(opt.rect.size(), p->device()->devicePixelRatioF(), fill));
        }
        // The row the arrow keys move from, while the list has the keyboard (selected or not).
        if (opt.state & QStyle::State_HasFocus) tnFocusRing(p, shape, t);
        const QRectF content = rowContent(opt.rect);
        const auto& cols = model_->columns();
        const auto spans = columnSpans(cols, model_->compliance(), content.width());
        const QStringList& texts = textsOf(*r, cols, spans, content.width());
        for (int i = 0; i < spans.size(); ++i) {
            const QRectF cell(content.left() + spans[i].first, content.top(), spans[i].second, content.height());
            if (i >= cols.size()) {
                const auto s = ComplianceBadge::state(r->s(QStringLiteral("expires")), RecText::now());
                StatusPill::paint(*p, cell, s.pill);
                continue;
            }
            const FD& fd = cols[i];
            if (isPill(fd)) {
                const QString v = r->s(fd.key);
                if (!v.isEmpty()) StatusPill::paint(*p, cell, v);
                continue;
            }
            p->setFont(fontOf(fd));
            p->setPen(fd.key == kProject ? t.dim : fd.key == QLatin1String("number") ? t.accent2 : t.text);
            p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts[i]);
        }
        p->restore();
    }

    // The compliance badge's help text ("12d left", "Expired", ...) over its pill.
    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& opt,
                   const QModelIndex& idx) override {
        if (e->type() != QEvent::ToolTip || !model_->compliance()) return false;
        const Rec* r = model_->recAt(idx.row());
        if (!r) return false;
        const QRectF box = QRectF(opt.rect).adjusted(tnLen(6) + tnLen(8), 0, -tnLen(6) - tnLen(8), 0);
        const auto spans = columnSpans(model_->columns(), true, box.width());
        const qreal x = box.left() + spans.last().first;
        if (e->pos().x() < x || e->pos().x() > x + spans.last().second) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(e->globalPos(), ComplianceBadge::state(r->s(QStringLiteral("expires")), RecText::now()).label,
                           view);
        return true;
    }

private:
    RecordListModel* model_;
    QString module_;

    static bool isPill(const FD& fd) { return fd.key == QLatin1String("status") || fd.key == QLatin1String("stage"); }
    static QFont fontOf(const FD& fd) {
        if (fd.key == kProject) return tnFont(12, TnWeight::regular);
        if (fd.key == QLatin1String("number")) return tnMono(12, TnWeight::bold);
        return tnFont(12.5, fd.type.kind == FT::money ? TnWeight::semibold : TnWeight::regular);
    }
    static QString textOf(const Rec& r, const FD& fd) {
        if (fd.key == kProject) return DB::shared().label(r.project);
        if (fd.key == QLatin1String("number")) return r.s(QStringLiteral("number"));
        // A cell shows a line's worth: a value of megabytes is cut before it is looked at.
        QString text = tnShortened(Fmt::value(r, fd));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    }

    // The texts of a row's cells as drawn, shortened to their cells, for the rows painted lately: a
    // search keystroke mostly paints again rows it painted before, and laying their texts out to
    // shorten them was a good part of painting a row.
    struct RowTexts {
        double stamp = 0;  // the record's `updated` when they were made
        qreal width = 0;   // the rows' content width then
        QStringList cells;  // by column; "" for the status pills
    };
    mutable QHash<const Rec*, RowTexts> texts_;
    mutable QList<FD> textsCols_;  // the columns they were made for
    const QStringList& textsOf(const Rec& r, const QList<FD>& cols, const QList<QPair<qreal, qreal>>& spans,
                               qreal width) const {
        constexpr qsizetype kKept = 1024;  // a few screenfuls
        if (cols != textsCols_ || texts_.size() >= kKept) {
            texts_.clear();
            textsCols_ = cols;
        }
        RowTexts& e = texts_[&r];
        if (e.cells.size() != cols.size() || e.stamp != r.updated || e.width != width) {
            e.stamp = r.updated;
            e.width = width;
            e.cells.clear();
            for (qsizetype i = 0; i < cols.size(); ++i)
                e.cells.append(isPill(cols[i]) ? QString()
                                               : tnElideRight(QFontMetricsF(fontOf(cols[i])), textOf(r, cols[i]),
                                                              spans[i].second));
        }
        return e.cells;
    }

    // The ground of an unselected row, drawn once for the rows' size and colour: every row has the
    // same one, and an antialiased rounded fill of a whole row is handed by the paint engine to
    // worker threads, whose waking cost more than the fill itself.
    mutable QPixmap plainBox_;
    mutable QColor plainBoxColor_;
    mutable qreal plainBoxZoom_ = 0;
    const QPixmap& plainBox(const QSize& item, qreal dpr, const QColor& fill) const {
        if (plainBox_.size() != item * dpr || plainBox_.devicePixelRatio() != dpr || plainBoxColor_ != fill ||
            plainBoxZoom_ != tnLen(1)) {
            plainBox_ = QPixmap(item * dpr);
            plainBox_.setDevicePixelRatio(dpr);
            plainBox_.fill(Qt::transparent);
            plainBoxColor_ = fill;
            plainBoxZoom_ = tnLen(1);
            QPainter bp(&plainBox_);
            bp.setRenderHint(QPainter::Antialiasing);
            // Where the box stands in a row of this size, fractions of a pixel included.
            bp.fillPath(TnPaint::rounded(rowBox(QRect(QPoint(0, 0), item)), tnLen(10)), fill);
        }
        return plainBox_;
    }
};

// The rows' view. Every row has the same height (the delegate's, which no record changes), so a
// changed row only needs its own rectangle painted again. QListView would also lay out every
// item again on each dataChanged and repaint the whole viewport: on every keystroke in the editor.
// The keys move the selection as the desktop's lists do: Up and Down to the row before or after
// the selected one, Page Up and Page Down by a page, Home and End to the first and last row; the
// row reached is opened as a click opens it.
class RowsView : public QListView {
public:
    RowsView(RecordListModel* model, QString module, QWidget* parent)
        : QListView(parent), model_(model), module_(std::move(module)) {}

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    }
    // The view never changes its selection by itself: it is the chosen record's (followSelection),
    // so that a screen reader hears the row the rows paint and the editor shows.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex&, const QEvent*) const override {
        return QItemSelectionModel::NoUpdate;
    }
    // The list tells a screen reader itself, as the kit's lists do, which record's item has the
    // keyboard and which is chosen: one item per record, its row.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QAbstractItemView::currentChanged(current, previous);
        if (current.isValid() && hasFocus()) tell(QAccessible::Focus, current.row());
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
        QAbstractItemView::selectionChanged(selected, deselected);
        if (const QModelIndex gone = deselected.indexes().value(0); gone.isValid())
            tell(QAccessible::SelectionRemove, gone.row());
        if (const QModelIndex chosen = selected.indexes().value(0); chosen.isValid())
            tell(QAccessible::Selection, chosen.row());
    }
    void keyPressEvent(QKeyEvent* e) override {
        const int n = model_->rowCount();
        const int at = model_->rowOf(Nav::shared().selectedIn(module_));
        const int rowHeight = std::max(1, sizeHintForRow(0));
        const int page = std::max(1, viewport()->height() / rowHeight - 1);
        int to = -2;
        // One record is chosen at a time: with Shift or Ctrl a key moves as it does alone.
        if (!(e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier))) {
            switch (e->key()) {
            case Qt::Key_Up: to = at < 0 ? n - 1 : at - 1; break;
            case Qt::Key_Down: to = at + 1; break;
            case Qt::Key_PageUp: to = at < 0 ? 0 : at - page; break;
            case Qt::Key_PageDown: to = at + page; break;
            case Qt::Key_Home: to = 0; break;
            case Qt::Key_End: to = n - 1; break;
            default: break;
            }
        }
        if (to == -2) {
            // Any other key the view takes (a letter finds a row by its start) opens the row it
            // reaches, as the arrows do.
            QListView::keyPressEvent(e);
            const QString reached = model_->idAt(currentIndex().row());
            if (currentIndex().isValid() && !reached.isEmpty() && reached != Nav::shared().selectedIn(module_))
                Nav::shared().setSelected(module_, reached);
            return;
        }
        e->accept();
        if (n == 0) return;
        to = std::clamp(to, 0, n - 1);
        if (to != at) Nav::shared().setSelected(module_, model_->idAt(to));
        scrollTo(model_->index(to, 0));
    }

private:
    void tell(QAccessible::Event type, int row) { TnAccess::tell(this, type, row); }
    RecordListModel* model_;
    QString module_;
};

// --- RecordListModel ------------------------------------------------------------------------

RecordListModel::RecordListModel(QObject* parent) : QAbstractListModel(parent) {}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int RecordListModel::cellCount() const { return int(cols_.size()) + (compliance_ ? 1 : 0); }

const Rec* RecordListModel::recAt(int row) const {
    if (row < 0 || row >= rows_.size()) return nullptr;
    const Rec* r = rows_[row];
    return r->id.isEmpty() ? nullptr : r;
}

QString RecordListModel::idAt(int row) const {
    const Rec* r = recAt(row);
    return r ? r->id : QString();
}

QStringList RecordListModel::ids() const {
    QStringList out;
    out.reserve(rows_.size());
    for (int row = 0; row < rows_.size(); ++row) out.append(idAt(row));
    return out;
}

QString RecordListModel::cellText(int row, int cell) const {
    const Rec* r = recAt(row);
    if (!r || cell < 0 || cell >= cellCount()) return {};
    if (cell >= cols_.size()) return ComplianceBadge::state(r->s(QStringLiteral("expires")), RecText::now()).pill;
    const FD& fd = cols_[cell];
    if (fd.key == kProject) return DB::shared().label(r->project);
    if (fd.key == QLatin1String("number")) return r->s(QStringLiteral("number"));
    if (fd.key == QLatin1String("status") || fd.key == QLatin1String("stage")) return r->s(fd.key);
    return Fmt::value(*r, fd);
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0) return {};
    const Rec* r = recAt(index.row());
    if (!r) return {};
    if (role == IdRole) return r->id;
    if (role == Qt::AccessibleTextRole) {
        // A screen reader reads a row as the eye does: what each of its columns shows, in order,
        // a line's worth of each.
        QStringList shown;
        for (int c = 0; c < cellCount(); ++c) {
            QString text = tnShortened(cellText(index.row(), c));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (!text.isEmpty()) shown << text;
        }
        return shown.join(QStringLiteral(", "));
    }
    // Typing a letter finds a row by what its first column shows.
    if (role == Qt::DisplayRole) return cellText(index.row(), 0);
    return {};
}

int RecordListModel::rowOf(const QString& id) const {
    // A record keeps its address while the store holds it: its row is the one that holds it.
    const Rec* r = DB::shared().find(id);
    return r ? int(rows_.indexOf(r)) : -1;
}

void RecordListModel::redrawRow(int row) {
    // The list view shows the whole row through column 0: one index repaints just that row
    // (a range would repaint the whole viewport).
    emit dataChanged(index(row, 0), index(row, 0));
    ++rowUpdates_;
}

void RecordListModel::removeRow(int row) {
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    order_.removeAt(row);
    stamps_.removeAt(row);
    endRemoveRows();
    ++rowRemoves_;
}

void RecordListModel::update(const QList<FD>& columns, bool compliance, const QList<const Rec*>& rows) {
    // std::equal, not QList's ==: Qt 6.4 compares two empty lists of pointers with memcmp on a null
    // pointer when one of them holds storage (undefined, and reported by the sanitizer).
    if (columns != cols_ || compliance != compliance_ || !std::ranges::equal(rows, rows_)) {
        QList<Order> order;
        QList<double> stamps;
        order.reserve(rows.size());
        stamps.reserve(rows.size());
        for (const Rec* r : rows) {
            order.append(r->listOrder());
            stamps.append(r->updated);
        }
        beginResetModel();
        cols_ = columns;
        compliance_ = compliance;
        rows_ = rows;
        order_ = std::move(order);
        stamps_ = std::move(stamps);
        endResetModel();
        ++resets_;
        return;
    }
    // Same rows: only those whose record changed are redrawn.
    for (int i = 0; i < rows_.size(); ++i) {
        order_[i] = rows_[i]->listOrder();
        if (stamps_[i] == rows_[i]->updated) continue;
        stamps_[i] = rows_[i]->updated;
        redrawRow(i);
    }
}

void RecordListModel::place(const QString& id, const Rec* shown) {
    const int old = rowOf(id);
    if (shown) {
        const Order o = shown->listOrder();
        if (old >= 0) {
            // Still in order between its neighbours: redrawn where it is.
            const bool fits = (old == 0 || order_[old - 1] <= o) && (old + 1 == rows_.size() || o <= order_[old + 1]);
            if (fits) {
                order_[old] = o;
                if (stamps_[old] != shown->updated) {
                    stamps_[old] = shown->updated;
                    redrawRow(old);
                }
                return;
            }
            beginRemoveRows({}, old, old);
            rows_.removeAt(old);
            order_.removeAt(old);
            stamps_.removeAt(old);
            endRemoveRows();
        }
        // After every row of lower or equal order: a new record (latest created) goes last among equals.
        const int at = int(std::upper_bound(order_.cbegin(), order_.cend(), o) - order_.cbegin());
        beginInsertRows({}, at, at);
        rows_.insert(at, shown);
        order_.insert(at, o);
        stamps_.insert(at, shown->updated);
        endInsertRows();
        ++rowInserts_;
        return;
    }
    if (old >= 0) removeRow(old);
}

void RecordListModel::dropRemoved(const QString& kind) {
    for (int row = int(rows_.size()) - 1; row >= 0; --row)
        if (rows_[row]->id.isEmpty() || rows_[row]->kind != kind) removeRow(row);
}

// --- RecordScreen ---------------------------------------------------------------------------

RecordScreen::RecordScreen(const ModuleDef& m, QWidget* parent) : QWidget(parent), m_(m) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);

    auto* trailing = new QWidget;
    auto* tr = new QHBoxLayout(trailing);
    tr->setContentsMargins(0, 0, 0, 0);
    search_ = new ThemedTextField(TextBinding::on(&searchText_), QStringLiteral("Search ") + m_.title.toLower(), false,
                                  trailing);
    connect(search_, &ThemedTextField::userEdited, this, [this] { scheduleFull(); });
    new_ = new TnChromeButton(QStringLiteral("plus"), QStringLiteral("New"), true, false, trailing);
    new_->setToolTip(QStringLiteral("New ") + RecordList::singularNoun(m_) + QStringLiteral(" (Ctrl+N)"));
    connect(new_, &QPushButton::clicked, this, &RecordScreen::newRecord);
    const QString logTitle = m_.title + QStringLiteral(" Log");
    print_ = new PrintButton(logTitle, false, false, [this] { return printSource(); }, trailing);
    tr->addWidget(search_);
    tr->addWidget(new_);
    tr->addWidget(print_);
    title_ = new ScreenTitle(m_, std::nullopt, trailing, this);
    col->addWidget(title_);

    bodyRow_ = new QHBoxLayout;
    bodyRow_->setContentsMargins(0, 0, 0, 0);
    well_ = new TnWell(18, this);
    header_ = new ListHeader(well_);
    well_->body()->setSpacing(0);
    well_->body()->addWidget(header_);
    stack_ = new QStackedWidget(well_);
    model_ = new RecordListModel(this);
    view_ = new RowsView(model_, m_.id, stack_);
    view_->setModel(model_);
    view_->setModelColumn(0);
    view_->setUniformItemSizes(true);
    // The rows draw the selection themselves; the view's own follows it (followSelection) so that a
    // screen reader hears the row the keys reach.
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAutoScroll(false);  // the list scrolls where the keys or a new record take it, not on every refresh
    view_->setFrameShape(QFrame::NoFrame);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setMouseTracking(false);
    // A click gives the list the keyboard (Up and Down then move through the rows); Tab reaches it.
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setAccessibleName(m_.title);
    FocusOrder::declare(this, view_);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    {
        QPalette pal = view_->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        view_->setPalette(pal);
    }
    view_->setItemDelegate(new RowDelegate(model_, m_.id, view_));
    header_->follow(view_->viewport());
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& idx) {
        const QString id = model_->idAt(idx.row());
        if (!id.isEmpty()) Nav::shared().setSelected(m_.id, id);
    });
    empty_ = new EmptyState(m_.symbol, QString(), QString(), nullptr, stack_);
    stack_->addWidget(view_);
    stack_->addWidget(empty_);
    well_->body()->addWidget(stack_, 1);
    bodyRow_->addWidget(well_, 1);
    col->addLayout(bodyRow_, 1);

    auto* sc = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    sc->setContext(Qt::WindowShortcut);
    connect(sc, &QShortcut::activated, this, &RecordScreen::newRecord);

    printable_ = Printable::attach(this, logTitle, 1, [this] { return printSource(); });

    connect(&DB::shared(), &DB::changed, this, &RecordScreen::storeChanged);
    connect(&DB::shared(), &DB::companyIDChanged, this, &RecordScreen::scheduleFull);
    connect(&Nav::shared(), &Nav::projectIDChanged, this, &RecordScreen::scheduleFull);
    connect(&Nav::shared(), &Nav::selectedChanged, this, &RecordScreen::schedule);
    tnOnAppearance(this, [this] { applyLook(); });
    refreshNow();
}

RecordScreen::~RecordScreen() = default;

std::optional<QString> RecordScreen::scopedProject() const { return RecordList::scope(m_, Nav::shared().projectID()); }

QList<const Rec*> RecordScreen::rows() const { return finder_.rows(m_, scopedProject(), searchText_); }

QList<FD> RecordScreen::colDefs() const { return RecordList::columns(m_, scopedProject()); }

void RecordScreen::newRecord() {
    RecordList::create(m_, Nav::shared());
    settle();
    const int row = model_->rowOf(Nav::shared().selectedIn(m_.id));
    if (row >= 0) view_->scrollTo(model_->index(row, 0));
    // The user goes on typing the new record's name: its first field takes the keyboard, the made-up
    // text selected.
    if (editor_ && !m_.fields.isEmpty())
        if (FieldEditor* first = editor_->editor(m_.fields.first().key)) tnFocusNewRow(first->input());
}

QWidget* RecordScreen::keyboardAfterDeleting(const QString& id) const {
    const int rows = model_->rowCount();
    const bool last = rows == 0 || (rows == 1 && model_->rowOf(id) == 0);
    return last ? static_cast<QWidget*>(new_) : view_;
}

std::optional<PrintSource> RecordScreen::printSource() const {
    QList<Rec> shown;
    for (const Rec* r : rows()) shown.append(*r);
    return PrintReports::listSource(m_, shown, scopedProject());
}

void RecordScreen::schedule() {
    // A hidden screen catches up when it is shown again.
    if (isVisible())
        refresh_.schedule();
    else
        refresh_.defer();
}

void RecordScreen::scheduleFull() {
    fullPending_ = true;
    pending_.clear();
    schedule();
}

void RecordScreen::storeChanged(const RecChange& change) {
    finder_.forget();  // its answers point into the store
    // Beyond a few hundred records (a whole batch imported or rebuilt) one listing is cheaper than
    // moving rows one by one.
    constexpr qsizetype rowByRowLimit = 256;
    if (fullPending_) {
        schedule();
        return;
    }
    if (change.reload || pending_.size() + change.items.size() > rowByRowLimit) {
        scheduleFull();
        return;
    }
    pending_.append(change.items);
    schedule();
}

void RecordScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    refresh_.flush();
}

void RecordScreen::settle() {
    refresh_.cancel();
    if (fullPending_) {
        refreshNow();
        return;
    }
    const QList<RecChange::Item> items = std::exchange(pending_, {});
    const DB& db = DB::shared();
    const auto scope = scopedProject();
    const QString query = searchText_.toLower();
    bool others = false, removed = false;
    for (const RecChange::Item& item : items) {
        removed = removed || item.op == RecChange::Op::removed;
        if (item.kind != m_.kind) {
            // A project's name, a contact, a cost code: labels the rows may show. (A record that
            // left this kind was reported removed from it as well.)
            others = true;
            continue;
        }
        const Rec* r = db.find(item.id);
        model_->place(item.id, r && RecordList::shows(m_, scope, query, *r) ? r : nullptr);
    }
    if (removed) model_->dropRemoved(m_.kind);
    if (others) view_->viewport()->update();
    finishRefresh();
}

void RecordScreen::refreshNow() {
    refresh_.cancel();
    fullPending_ = false;
    pending_.clear();
    const QList<FD> cols = colDefs();
    const bool compliance = m_.kind == QLatin1String("compliance");
    header_->setColumns(cols, compliance);
    model_->update(cols, compliance, rows());
    finishRefresh();
}

// What follows the rows: the title's project, the empty state, the selection and the editor.
void RecordScreen::finishRefresh() {
    const auto scope = scopedProject();
    const std::optional<QString> subtitle =
        scope ? std::optional<QString>(DB::shared().label(*scope) + QStringLiteral(" · ") + m_.blurb) : std::nullopt;
    if (subtitle != subtitle_) {
        subtitle_ = subtitle;
        title_->setSubtitle(subtitle);
    }
    if (model_->rowCount() == 0) {
        const bool anyProject = !m_.perProject || !DB::shared().listRefs(QStringLiteral("project")).isEmpty();
        const bool anyRecords = !searchText_.isEmpty() && !finder_.rows(m_, scope, QString()).isEmpty();
        const RecordList::EmptyText words = RecordList::emptyText(m_, searchText_, anyRecords, anyProject);
        empty_->setContent(m_.symbol, words.title, words.text);
        if (stack_->currentWidget() != empty_) {
            // The stack would hand the list's keyboard to the message, which takes none and which a
            // screen reader hears as an unnamed filler: it goes to New.
            FocusOrder::Handover keyboard;
            if (QWidget* f = window()->focusWidget(); f && view_->isAncestorOf(f)) keyboard.note(view_);
            stack_->setCurrentWidget(empty_);
            keyboard.to({new_});
        }
    } else if (stack_->currentWidget() != view_) {
        stack_->setCurrentWidget(view_);
    }
    const QString selected = Nav::shared().selectedIn(m_.id);
    if (selected != shownSelection_) {
        // The selection is drawn by the rows: repaint the old and the new one.
        shownSelection_ = selected;
        view_->viewport()->update();
    }
    followSelection();
    updateEditor();
}

void RecordScreen::followSelection() {
    const int row = model_->rowOf(shownSelection_);
    const QModelIndex at = row >= 0 ? model_->index(row, 0) : QModelIndex();
    QItemSelectionModel* sm = view_->selectionModel();
    if (at.isValid()) {
        if (sm->currentIndex() != at || !sm->isSelected(at))
            sm->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    } else if (sm->hasSelection() || sm->currentIndex().isValid()) {
        sm->clear();
    }
}

void RecordScreen::updateEditor() {
    const QString id = Nav::shared().selectedIn(m_.id);
    const Rec* r = DB::shared().find(id);
    const bool show = r && r->kind == m_.kind;
    // A record deleted from its editor: the keyboard goes back to the list (to New when it is empty).
    FocusOrder::Handover keyboard;
    if (editor_ && (!show || editor_->id() != id)) {
        RecordEditor* old = editor_;
        editor_ = nullptr;
        bodyRow_->removeWidget(old);
        keyboard.drop(old);
    }
    if (show && !editor_) {
        editor_ = new RecordEditor(m_, id, this);
        editor_->setFixedWidth(tnPx(RecordEditor::widthFor(m_)));
        bodyRow_->addWidget(editor_, 0);
    }
    keyboard.to({view_, new_});
}

void RecordScreen::applyLook() {
    auto* col = static_cast<QVBoxLayout*>(layout());
    col->setSpacing(tnPx(10));
    bodyRow_->setSpacing(tnPx(12));
    if (auto* tr = search_->parentWidget()->layout()) tr->setSpacing(tnPx(8));
    search_->setFixedWidth(tnPx(200));
    view_->setSpacing(0);
    view_->setContentsMargins(0, tnPx(5), 0, tnPx(5));
    if (editor_) editor_->setFixedWidth(tnPx(RecordEditor::widthFor(m_)));
    // Uniform row heights follow the zoom.
    view_->doItemsLayout();
    header_->updateGeometry();
    update();
}

QList<QRectF> RecordScreen::headerCells() const {
    QList<QRectF> out;
    for (const QRectF& r : header_->cellRects())
        out.append(r.translated(header_->mapTo(window(), QPoint(0, 0)) - view_->viewport()->mapTo(window(), QPoint(0, 0))));
    return out;
}

QList<QRectF> RecordScreen::rowCells(int row) const {
    const QRectF content = rowContent(view_->visualRect(model_->index(row, 0)));
    QList<QRectF> out;
    for (const auto& s : columnSpans(model_->columns(), model_->compliance(), content.width()))
        out.append(QRectF(content.left() + s.first, content.top(), s.second, content.height()));
    return out;
}
