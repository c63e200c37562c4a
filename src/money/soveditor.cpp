/*
 * Shows one project's schedule-of-values lines as editable rows under a caption that states their
 * total, and keeps the rows in step with the store. The constructor builds the header and the
 * scrolling list, then schedules a coalesced refresh whenever a store change touches sov_line
 * records. refresh rewrites the caption, drops any row whose change-order state flipped, lets
 * rows_ build missing rows through makeRow, and renames every row from its item and description.
 * addLine saves a record and refreshes at once so the new row can take focus; deleteLine only
 * removes the record and does not call refresh itself.
 */
#include "soveditor.h"
#include "kit/tnwidgets.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "money/rowreading.h"
#include "records/binding.h"
#include "records/inputs.h"
#include "store/db.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>

namespace {
// Record kind of a schedule-of-values line, used both to list a project's lines and to test
// whether a store change concerns this editor.
const QString kSovLine = QStringLiteral("sov_line");

// The round minus that deletes a line, or the link of a change-order line.
class LineMark : public QToolButton {
public:
    // co fixes the mode for the button's whole life: a change-order mark shows a link with an
    // arrow cursor, and makeRow connects its click to deleteLine only when co is false.
    LineMark(bool co, QWidget* parent) : QToolButton(parent), co_(co)
    {
        setAutoRaise(true);
        setCursor(co ? Qt::ArrowCursor : Qt::PointingHandCursor);
        if (co)
            setToolTip(QStringLiteral("Added by an approved owner change order"));
        else
            setToolTip(QStringLiteral("Delete line"));
        // Icon, icon size and button size are set inside the appearance callback, which reads tnPx
        // and tnTheme each time it runs, so they follow scale and theme rather than being fixed at
        // construction.
        tnOnAppearance(this, [this] {
            const QString sym = co_ ? QStringLiteral("link") : QStringLiteral("minus.circle.fill");
            setIcon(TnIcon::icon(sym, 16, co_ ? tnTheme().accent2 : tnTheme().dim));
            setIconSize(QSize(tnPx(16), tnPx(16)));
            setFixedSize(tnPx(22), tnPx(22));
        });
        setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    }

private:
    // Kept because the appearance callback reads it after the constructor has returned.
    bool co_;
};

// One line's row: its boxes and its mark, named with the line (item and description) as the eye
// reads along the row.
class SOVRow : public QWidget {
public:
    using QWidget::QWidget;
    // Each box is named with the row's lead text and a role word; the mark gets the lead alone.
    // refresh calls this for every row on every pass, so names follow edits to item or
    // description.
    void nameWith(const QString& lead)
    {
        tnNameInRow(item, lead, QStringLiteral("Item"));
        tnNameInRow(desc, lead, QStringLiteral("Description"));
        tnNameInRow(amount, lead, QStringLiteral("Scheduled value"));
        tnNameInRow(mark, lead);
    }
    // All four are set by makeRow before the row is returned, and refresh names a row only after
    // rows_.sync has made it.
    QWidget* item = nullptr;
    QWidget* desc = nullptr;
    QWidget* amount = nullptr;
    QWidget* mark = nullptr;
};
}  // namespace

SOVEditor::SOVEditor(const QString& projectId, QWidget* parent) : TnPanel(16, 10, parent), project_(projectId)
{
    auto* head = new QHBoxLayout;
    caption_ = new TnCaption(QString(), this);
    head->addWidget(caption_);
    head->addStretch(1);
    add_ = new TnChromeButton(QStringLiteral("plus"), QStringLiteral("Add Line"), false, true, this);
    connect(add_, &QPushButton::clicked, this, &SOVEditor::addLine);
    head->addWidget(add_);
    body()->addLayout(head);

    // rowScroll must set list_ through its argument, since list_ starts null and is used on the
    // next line; rows are parented to list_->parentWidget(), the widget inside the scroll area.
    body()->addWidget(rowScroll(this, list_), 1);
    list_->setContentsMargins(0, 0, 0, 0);
    rows_.setList(list_);
    rows_.setFallback({add_});

    // Any change touching sov_line records, including lines of other projects, schedules one
    // coalesced refresh, so a burst of saves rebuilds the rows once.
    connect(&DB::shared(), &DB::changed, this, [this](const RecChange& c) {
        if (c.touches(kSovLine))
            refresh_.schedule();
    });
    // The first refresh runs at once so the panel opens with its rows and total.
    refresh();
    tnOnAppearance(this, [this] { applyLook(); });
}

void SOVEditor::applyLook()
{
    body()->setSpacing(tnPx(4));
    list_->setSpacing(tnPx(3));
}

QSize SOVEditor::sizeHint() const
{
    const QMargins m = body()->contentsMargins();
    const int head = std::max(caption_->sizeHint().height(), add_->sizeHint().height());
    const int lines = list_->parentWidget()->sizeHint().height();
    return QSize(TnPanel::sizeHint().width(), m.top() + head + body()->spacing() + lines + m.bottom());
}

QSize SOVEditor::minimumSizeHint() const
{
    const QSize s = sizeHint();
    // Full height capped at maximumHeight(), so a limited panel may shrink and its list scrolls.
    return QSize(TnPanel::minimumSizeHint().width(), std::min(s.height(), maximumHeight()));
}

QString SOVEditor::totalText() const
{
    // Sums the stored "scheduled" field of every line of the project, not the rows' boxes, so the
    // total matches the store even before rows exist.
    Cents::Sum total;
    for (const Rec* l : DB::shared().listRefs(kSovLine, project_))
        total += l->i(QStringLiteral("scheduled"));
    return QStringLiteral("Schedule of values — total ") + Money::fmt(total.value(), true);
}

QWidget* SOVEditor::makeRow(const Rec& line)
{
    // A non-empty co field marks a change-order line: its amount box is disabled and its mark
    // never deletes.
    const bool co = !line.s(QStringLiteral("co")).isEmpty();
    auto* row = new SOVRow(list_->parentWidget());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* item = new ThemedTextField(recBinding(line.id, QStringLiteral("item")), QString(), false, row);
    auto* desc = new ThemedTextField(recBinding(line.id, QStringLiteral("description")), QString(), false, row);
    auto* amount = new NumberField(recBinding(line.id, QStringLiteral("scheduled")), true, QString(), row);
    amount->setMessageFloating(true);
    amount->setEnabled(!co);
    auto* mark = new LineMark(co, row);
    // The rows stand under no column captions: each box is named for what it holds, with its line.
    row->item = item;
    row->desc = desc;
    row->amount = amount;
    row->mark = mark;
    if (!co) {
        const QString id = line.id;
        // The id is copied into the lambda so the click still finds the line after the Rec passed
        // to makeRow is gone.
        connect(mark, &QToolButton::clicked, this, [this, id] { deleteLine(id); });
    }
    h->addWidget(item);
    h->addWidget(desc, 1);
    h->addWidget(amount, 0, Qt::AlignVCenter);
    h->addWidget(mark);
    amount->setLeastWidth(130);
    // Spacing and item width are redone in pixels whenever the appearance callback runs.
    tnOnAppearance(row, [h, item] {
        h->setSpacing(tnPx(6));
        item->setFixedWidth(tnPx(70));
    });
    return row;
}

void SOVEditor::refresh()
{
    caption_->setCaption(totalText());
    QStringList order;
    QHash<QString, const Rec*> byId;
    for (const Rec* l : DB::shared().listRefs(kSovLine, project_)) {
        order.append(l->id);
        byId.insert(l->id, l);
        // A line that became (or stopped being) a change-order line gets the other controls.
        const bool co = !l->s(QStringLiteral("co")).isEmpty();
        // Only existing rows are checked: a row built for the other kind would keep the wrong
        // controls, so it is dropped and sync builds it again. Example: a line gains a co value;
        // rowIsCO_ held false, now true, so the row is remade with a link mark and a disabled
        // amount.
        if (rows_.value(l->id) && rowIsCO_.value(l->id) != co)
            rows_.drop(l->id);
        // Stored for every listed line, new ones included, so the next refresh has a kind to
        // compare with.
        rowIsCO_.insert(l->id, co);
    }
    // The factory runs only for ids without a row; every id in order came from the same listing
    // that filled byId, so the lookup finds its record.
    rows_.sync(order, [this, &byId](const QString& id) { return makeRow(*byId.value(id)); });
    // Kept rows are renamed too, because their item or description may have changed.
    for (const QString& id : std::as_const(order)) {
        const Rec* l = byId.value(id);
        static_cast<SOVRow*>(rows_.value(id))
            ->nameWith(RowReading::line(l->s(QStringLiteral("item")), l->s(QStringLiteral("description"))));
    }
    // The list's height changed, so the panel's size hints must be asked again.
    updateGeometry();
}

void SOVEditor::addLine()
{
    DB& db = DB::shared();
    // Item number and sort key are the line count plus one: with 3 lines both become "4".
    const QString n = QString::number(db.listRefs(kSovLine, project_).size() + 1);
    Rec r = Rec::make(kSovLine);
    r.company = db.companyID();
    r.project = project_;
    r.f = {{QStringLiteral("item"), n},
           {QStringLiteral("description"), QString()},
           {QStringLiteral("scheduled"), QStringLiteral("0")},
           {QStringLiteral("sort"), n}};
    db.save(r);
    // The user goes on typing in the new line: its item box, the row's first.
    refresh_.cancel();
    refresh();
    // findChild returns the item box because it is the first ThemedTextField created in the row.
    if (QWidget* row = rows_.value(r.id))
        tnFocusNewRow(row->findChild<ThemedTextField*>());
}

SOVEditor::Billing SOVEditor::billing(const QString& projectId, const QString& sovId)
{
    const DB::LineBilling b = DB::shared().billedOn(projectId, sovId);
    // The count is the size of billedOn's list of applications; the amount passes through as is.
    return {b.amount, int(b.apps.size())};
}

void SOVEditor::deleteLine(const QString& sovId)
{
    DB& db = DB::shared();
    const Rec* line = db.find(sovId);
    // A missing line or a change-order line is never deleted, even when called directly rather
    // than through the mark.
    if (!line || !line->s(QStringLiteral("co")).isEmpty())
        return;
    const Billing b = billing(project_, sovId);
    // Only a billed line asks; with no applications the record goes at once. One application reads
    // "application", two or more "applications".
    if (b.apps > 0) {
        TnSystem::Confirmation c;
        c.title = QStringLiteral("Delete a billed line?");
        c.message = QStringLiteral("Pay applications bill %1 against line %2 (%3 %4). Deleting the line removes "
                                   "those amounts from every application, paid ones included.")
                        .arg(Money::fmt(b.amount, true), line->s(QStringLiteral("item")), QString::number(b.apps),
                             b.apps == 1 ? QStringLiteral("application") : QStringLiteral("applications"));
        c.accept = QStringLiteral("Delete");
        c.destructive = true;
        // Cancel stays the default so pressing Return does not remove billed amounts.
        c.acceptIsDefault = false;
        if (!TnSystem::confirm(this, c))
            return;
    }
    db.remove(sovId);
}
