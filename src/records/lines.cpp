/*
 * Builds the editable table of child line records under one parent record. LinesEditor lays out a
 * caption with an add button, a header of column labels and one LineRow per line record of its
 * kind. Each LineRow holds one FieldEditor per field, an optional amount figure and a delete
 * button. LinesEditor::refresh runs on construction and whenever records of that kind change: it
 * drops rows of removed lines, makes rows for new ones, puts them in list order and hands the
 * keyboard on when its row went. fitColumns shares one list of column widths with every row and
 * with the header labels.
 */
#include "lines.h"
#include "fieldeditor.h"
#include "kit/tncontrols.h"
#include "kit/tnfit.h"
#include "kit/tnicon.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "shell/focusorder.h"
#include "store/db.h"
#include "store/calc.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// A linear search that returns the first field with the key, or nullptr when none has it; the
// pointer points into the caller's list.
const FD* fieldOf(const QList<FD>& fields, const QString& key) {
    for (const FD& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

// Puts a column widget into a row with its limit (fixed width) or as flexible.
void addColumn(QHBoxLayout* row, QWidget* w, const FD& fd) {
    // A column with a limit is fixed at that many points (tnPx) and takes no stretch; the others
    // take stretch 1 with a 60-point floor and share what is left. The header and the rows both
    // size their columns here, so the two line up.
    if (const auto lim = LinesEditor::width(fd)) {
        w->setFixedWidth(tnPx(*lim));
        row->addWidget(w, 0);
    } else {
        w->setMinimumWidth(tnPx(60));
        row->addWidget(w, 1);
    }
}

// Only an owner of kind "co" has its line refreshed by the store; a missing owner or any other
// kind does nothing.
void refreshCOLineOf(const QString& parentId) {
    DB& db = DB::shared();
    const Rec* owner = db.find(parentId);
    if (owner && owner->kind == QLatin1String("co")) db.refreshCOLine(parentId);
}
}  // namespace

// A line has an amount column only when its fields include "qty" or "qtyPer".
bool LinesEditor::hasAmount(const QList<FD>& fields) {
    return fieldOf(fields, QStringLiteral("qty")) || fieldOf(fields, QStringLiteral("qtyPer"));
}

// Widths in points at 100 %: a ref 150, a number or percent 70, money 108, the "unit" text 50.
// Other text and every other kind get no limit and stretch. fitColumns may widen limited columns
// but never gives flexible ones a width.
std::optional<qreal> LinesEditor::width(const FD& fd) {
    switch (fd.type.kind) {
    case FT::ref: return 150;
    case FT::number:
    case FT::percent: return 70;
    case FT::money: return 108;
    case FT::text:
        if (fd.key == QLatin1String("unit")) return 50;
        return std::nullopt;
    default: return std::nullopt;
    }
}

namespace {
// When both keys are present, "qtyPer" wins over "qty" and "unitPrice" wins over "unitCost".
QString qtyKey(const QList<FD>& fields) {
    return fieldOf(fields, QStringLiteral("qtyPer")) ? QStringLiteral("qtyPer") : QStringLiteral("qty");
}
QString priceKey(const QList<FD>& fields) {
    return fieldOf(fields, QStringLiteral("unitPrice")) ? QStringLiteral("unitPrice") : QStringLiteral("unitCost");
}
}  // namespace

// The quantity is read with d() and the price with i(), then both go to Calc::lineAmount;
// updateAmount formats the result with Money::fmt.
qint64 LinesEditor::amount(const Rec& line, const QList<FD>& fields) {
    return Calc::lineAmount(line.d(qtyKey(fields)), line.i(priceKey(fields)));
}

// --- LineRow --------------------------------------------------------------------------------

LineRow::LineRow(const Rec& line, const QList<FD>& fields, bool amount, QWidget* parent)
    : QWidget(parent), id_(line.id), fields_(fields) {
    // Zero margins keep the row's boxes under the header labels. The bottom margin is changed
    // later only for floating messages.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (const FD& fd : fields) {
        auto* ed = new FieldEditor(fd, recBinding(line.id, fd.key), line.project, true, this);
        if (auto* nf = qobject_cast<NumberField*>(ed->input())) {
            // A refused entry's message stays under its box, in room the row makes below itself,
            // until the entry is mended: the other lines' boxes are never covered.
            nf->setMessageFloating(true, true);
            // The bottom margin is the largest room asked for by any NumberField in the row,
            // worked out afresh on each change. For example, rooms 18 and 0 give 18; once the
            // first message goes, the margin becomes 0.
            connect(nf, &NumberField::messageRoomChanged, this, [this, row] {
                int room = 0;
                for (NumberField* f : findChildren<NumberField*>()) room = std::max(room, f->messageRoom());
                row->setContentsMargins(0, 0, 0, room);
            });
        }
        editors_.append(ed);
        addColumn(row, ed, fd);
    }
    if (amount) {
        // The amount uses NumberField's least type share, so its figure shrinks the same way the
        // number boxes do.
        amount_ = new TnFigureLabel(LinesEditor::amountWidth, NumberField::minScale, this);
        amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(amount_, 0);
    }
    auto* del = new QToolButton(this);
    del->setAutoRaise(true);
    del->setCursor(Qt::PointingHandCursor);
    del->setToolTip(QStringLiteral("Delete line"));
    // The lambda captures the id, not the row. It looks the record up again at click time, so a
    // line that is already gone does nothing, and the parent id is copied before removal so the
    // owner can still be refreshed after it.
    const QString id = id_;
    connect(del, &QToolButton::clicked, this, [id] {
        const Rec* l = DB::shared().find(id);
        if (!l) return;
        const QString parentId = l->parent;
        DB::shared().remove(id);
        refreshCOLineOf(parentId);
    });
    delete_ = del;
    row->addWidget(del, 0);
    tnOnAppearance(this, [this] { applyLook(); });
    updateAmount();
}

void LineRow::applyLook() {
    // The static_casts rely on the constructor having installed a QHBoxLayout and having stored a
    // QToolButton in delete_.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setSpacing(tnPx(4));
    // Applying the last widths again renews the tnPx floors of the fixed columns after a zoom
    // change.
    setColumnWidths(widths_);
    if (amount_) {
        amount_->setFont(tnMono(11.5, TnWeight::bold));
        QPalette pal = amount_->palette();
        pal.setColor(QPalette::WindowText, tnTheme().accent2);
        amount_->setPalette(pal);
    }
    auto* del = static_cast<QToolButton*>(delete_);
    del->setFixedWidth(tnPx(20));
    del->setIcon(TnIcon::icon(QStringLiteral("minus.circle.fill"), 14, tnTheme().dim));
    del->setIconSize(QSize(int(tnLen(15)), int(tnLen(15))));
}

void LineRow::nameWithin(int number, const Rec& line) {
    // A screen reader names each box with its line, as the eye reads it along the row: "Line 3
    // Framing lumber: Qty". The line is told by its number and its first text.
    QString context = QStringLiteral("Line ") + QString::number(number);
    // Only the first field of text kind is used; if its text is blank, the context is just "Line
    // N".
    for (const FD& fd : fields_)
        if (fd.type.kind == FT::text) {
            const QString text = tnOneLine(line.s(fd.key), 80);
            if (!text.isEmpty()) context += QLatin1Char(' ') + text;
            break;
        }
    // When the name is unchanged, nothing is renamed. editors_[i] matches fields_[i] because the
    // constructor adds one editor per field, in order.
    if (context == context_) return;
    context_ = context;
    for (int i = 0; i < editors_.size(); ++i) tnNameInRow(editors_[i]->input(), context, fields_[i].label);
    tnNameInRow(delete_, context);
}

QLabel* LineRow::amountLabel() const { return amount_; }

int LineRow::neededWidth(qsizetype column) const {
    // Index editors_.size() means the amount column and is checked before the range test. Only
    // NumberField inputs report a need; every other column, and any index out of range, gives 0.
    if (column == editors_.size()) return amount_ ? amount_->neededWidth() : 0;
    if (column < 0 || column > editors_.size()) return 0;
    const auto* nf = qobject_cast<const NumberField*>(editors_[column]->input());
    return nf ? nf->neededWidth() : 0;
}

void LineRow::setColumnWidths(const QList<int>& px) {
    widths_ = px;
    for (int i = 0; i < editors_.size(); ++i)
        if (const auto lim = LinesEditor::width(fields_[i]))
            editors_[i]->setFixedWidth(std::max(tnPx(*lim), i < px.size() ? px[i] : 0));
    // The amount takes the entry after the fields, or 0 when px has none.
    if (amount_) amount_->setColumnWidth(px.size() > editors_.size() ? px[editors_.size()] : 0);
}

FieldEditor* LineRow::editor(const QString& key) const {
    for (auto* e : editors_)
        if (e->field().key == key) return e;
    return nullptr;
}

void LineRow::updateAmount() {
    if (!amount_) return;
    const Rec* l = DB::shared().find(id_);
    // If the line record is gone, the figure is blank.
    amount_->setFigure(l ? Money::fmt(LinesEditor::amount(*l, fields_), true) : QString());
}

// --- LinesEditor ----------------------------------------------------------------------------

LinesEditor::LinesEditor(const QString& parent, const QString& kind, const QList<FD>& fields, QWidget* parentWidget)
    : QWidget(parentWidget), parent_(parent), kind_(kind), fields_(fields) {
    auto* col = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    const bool bids = kind == QLatin1String("bid");
    caption_ = new TnCaption(bids ? QStringLiteral("Bids received") : QStringLiteral("Line items"), this);
    addButton_ = new TnChromeButton(QStringLiteral("plus"), bids ? QStringLiteral("Add Bid") : QStringLiteral("Add Line"),
                                    false, true, this);
    connect(addButton_, &QPushButton::clicked, this, &LinesEditor::add);
    head->addWidget(caption_);
    head->addStretch(1);
    head->addWidget(addButton_);
    col->addLayout(head);

    header_ = new QWidget(this);
    headerRow_ = new QHBoxLayout(header_);
    headerRow_->setContentsMargins(0, 0, 0, 0);
    for (const FD& fd : fields_) {
        auto* l = new QLabel(fd.label.toUpper(), header_);
        l->setObjectName(QStringLiteral("colhead"));
        addColumn(headerRow_, l, fd);
    }
    if (hasAmount()) {
        auto* l = new QLabel(QStringLiteral("AMOUNT"), header_);
        l->setObjectName(QStringLiteral("colhead-amount"));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        headerRow_->addWidget(l, 0);
    }
    // An empty slot stands above each row's delete button and is fixed to the same 20 points in
    // applyLook, so the labels stay over their boxes.
    auto* slot = new QWidget(header_);
    slot->setObjectName(QStringLiteral("colhead-slot"));
    headerRow_->addWidget(slot, 0);
    col->addWidget(header_);

    rowsBox_ = new QVBoxLayout;
    rowsBox_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(rowsBox_);
    empty_ = new QLabel(QStringLiteral("No lines yet."), this);
    col->addWidget(empty_);

    // The rows and their amounts come from the line records alone.
    RecWatch::shared().watchKinds(this, {kind_}, [this] { refresh(); });
    // A line's box that takes the focus is scrolled into view within the editor.
    tnScrollToFocus(this);
    tnOnAppearance(this, [this] { applyLook(); });
    refresh();
}

void LinesEditor::applyLook() {
    auto* col = static_cast<QVBoxLayout*>(layout());
    const int pad = tnPx(10);
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(tnPx(5));
    rowsBox_->setSpacing(tnPx(5));
    headerRow_->setSpacing(tnPx(4));
    const TnTheme& t = tnTheme();
    const QFont hf = tnFont(8.5, TnWeight::heavy);
    int i = 0;
    for (QObject* o : header_->children()) {
        auto* l = qobject_cast<QLabel*>(o);
        if (!l) continue;
        l->setFont(hf);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, t.dim);
        l->setPalette(pal);
        // i counts only "colhead" labels. Children keep the order they were made in, which is the
        // order of fields_, so the i-th label belongs to fields_[i].
        if (l->objectName() == QLatin1String("colhead")) {
            if (i < fields_.size()) {
                // A label longer than its column wraps onto a second line rather than losing
                // its end ("AMOUNT (NEGATIVE = CREDIT)").
                const QString full = fields_[i].label.toUpper();
                l->setToolTip(full);
                l->setText(full);
                l->setWordWrap(true);
            }
            ++i;
        }
    }
    if (auto* slot = header_->findChild<QWidget*>(QStringLiteral("colhead-slot")))
        slot->setFixedWidth(tnPx(20));
    empty_->setFont(tnFont(11.5, TnWeight::regular));
    QPalette pal = empty_->palette();
    pal.setColor(QPalette::WindowText, t.dim);
    empty_->setPalette(pal);
    // The columns are fitted now to what the rows need at this moment, then fitted again once the
    // rows have taken the new zoom.
    fitColumns();
    // Again once every row has taken the new zoom.
    fitSoon_.schedule();
    update();
}

void LinesEditor::fitColumns() {
    // A fit done now replaces any fit still pending.
    fitSoon_.cancel();
    QList<int> px;
    // The loop also covers index fields_.size(), which is the amount column with amountWidth. For
    // example, a money column has a floor of tnPx(108); if one row needs 130, the column becomes
    // 130. Flexible columns stay 0.
    for (qsizetype i = 0; i <= fields_.size(); ++i) {
        const std::optional<qreal> lim = i < fields_.size() ? width(fields_[i]) : std::optional<qreal>(amountWidth);
        int w = lim ? tnPx(*lim) : 0;
        if (lim)
            for (const LineRow* r : std::as_const(rows_)) w = std::max(w, r->neededWidth(i));
        px.append(w);
    }
    // Rows are resized only when the list of widths has changed.
    if (px != widths_) {
        widths_ = px;
        for (LineRow* r : std::as_const(rows_)) r->setColumnWidths(widths_);
    }
    int i = 0;
    for (QObject* o : header_->children()) {
        auto* l = qobject_cast<QLabel*>(o);
        if (!l) continue;
        if (l->objectName() == QLatin1String("colhead")) {
            if (i < fields_.size() && widths_[i] > 0) l->setFixedWidth(widths_[i]);
            ++i;
        } else if (l->objectName() == QLatin1String("colhead-amount")) {
            // The last entry of widths_ is the amount column.
            l->setFixedWidth(widths_.last());
        }
    }
}

void LinesEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = tnTheme().deep;
    c.setAlphaF(0.45);
    p.fillPath(TnPaint::rounded(QRectF(rect()), tnLen(12)), c);
}

void LinesEditor::refresh() {
    DB& db = DB::shared();
    // The lines of this kind under parent_, in the order listRefs gives them. That order becomes
    // the order of the rows and their numbers.
    const QList<const Rec*> lines = db.listRefs(kind_, std::nullopt, parent_);
    QStringList ids;
    ids.reserve(lines.size());
    for (const Rec* l : lines) ids.append(l->id);
    // Rows of deleted lines go (later, never inside their own signal); the keyboard, when in one,
    // goes to the row that took its place.
    FocusOrder::Handover keyboard;
    qsizetype lostAt = -1;
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!ids.contains(it.key())) {
            rowsBox_->removeWidget(it.value());
            // When drop answers true for a removed row, lostAt keeps that row's place in the old
            // order so the keyboard can go to a row nearby.
            if (keyboard.drop(it.value()))
                lostAt = order_.indexOf(it.key());
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    const bool amount = hasAmount();
    for (const Rec* l : lines) {
        if (!rows_.contains(l->id)) {
            auto* r = new LineRow(*l, fields_, amount, this);
            // A new row takes the current widths at once rather than waiting for the next fit.
            r->setColumnWidths(widths_);
            // A box's value shown anew (on leaving it, or refreshed from the store) may need another width.
            for (NumberField* f : r->findChildren<NumberField*>())
                connect(f, &NumberField::neededWidthChanged, this, [this] { fitSoon_.schedule(); });
            rows_.insert(l->id, r);
        }
    }
    // Rows are put in place again only when the set of lines or their order has changed.
    if (ids != order_) {
        // Re-seat the rows in list order; the widgets (and the focus) stay.
        for (const QString& id : ids) rowsBox_->removeWidget(rows_.value(id));
        QList<QWidget*> shown{addButton_};
        for (const QString& id : ids) {
            rowsBox_->addWidget(rows_.value(id));
            rows_.value(id)->show();
            shown.append(rows_.value(id));
        }
        // Tab takes the table as it stands, "Add Line" and then the rows, before what stands under
        // it: a line added later is made after that.
        FocusOrder::tabThrough(this, shown);
        order_ = ids;
    }
    // Every row's amount is worked out again, because any change to these records runs refresh.
    for (LineRow* r : std::as_const(rows_)) r->updateAmount();
    fitColumns();
    for (qsizetype k = 0; k < ids.size(); ++k)
        if (const Rec* l = db.find(ids[k])) rows_.value(ids[k])->nameWithin(int(k) + 1, *l);
    empty_->setVisible(ids.isEmpty());
    if (keyboard.due()) {
        QList<QWidget*> shown;
        for (const QString& id : ids) shown.append(rows_.value(id));
        // The keyboard goes to the rows around the lost place, with the add button last.
        keyboard.to(FocusOrder::around(shown, lostAt) << addButton_);
    }
}

void LinesEditor::add() {
    DB& db = DB::shared();
    const auto owner = db.get(parent_);
    // Nothing is added without a parent id and an existing owner.
    if (parent_.isEmpty() || !owner) return;
    QMap<QString, QString> f;
    // sort is the line count plus one, so with two lines already there the new line gets "3" and
    // sorts last.
    f.insert(QStringLiteral("sort"), QString::number(db.listRefs(kind_, std::nullopt, parent_).size() + 1));
    if (fieldOf(fields_, QStringLiteral("qty"))) f.insert(QStringLiteral("qty"), QStringLiteral("1"));
    if (fieldOf(fields_, QStringLiteral("qtyPer"))) f.insert(QStringLiteral("qtyPer"), QStringLiteral("1"));
    // A "po_line" starts with its owner's costCode.
    if (kind_ == QLatin1String("po_line")) f.insert(QStringLiteral("costCode"), owner->s(QStringLiteral("costCode")));
    const Rec line = db.add(kind_, owner->project, parent_, f);
    refreshCOLineOf(parent_);
    // The user goes on typing in the new line.
    refresh();
    // The row exists only because refresh ran just above. The first field's editor of the new row
    // takes the focus.
    if (LineRow* r = rows_.value(line.id); r && !fields_.isEmpty()) tnFocusNewRow(r->editor(fields_.first().key));
}
