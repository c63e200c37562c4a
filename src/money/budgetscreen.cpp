/*
 * Builds and refreshes the budget screen of one project: a title with a cost-code picker and Add,
 * PDF and print buttons, five figure tiles, a grid with one BudgetRowView per cost code, and a
 * TOTAL row. makeContent creates these widgets once per project with zero figures. updateContent
 * then reads DB::budget and DB::contract once, refills the tiles, syncs the rows by cost-code id
 * and fills the totals. Each row chooses from its code's budget lines whether the original amount
 * is an editable field with a delete button or a read-only figure. shown_ keeps the summary last
 * drawn for the PDF button and the appearance hook, while printing reads a fresh summary from the
 * store.
 */
#include "budgetscreen.h"
#include "money/figurerow.h"
#include "money/gridhead.h"
#include "money/kpitile.h"
#include "money/moneycell.h"
#include "money/moneyrules.h"
#include "money/rowreading.h"
#include "money/textcell.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printcenter.h"
#include "records/badges.h"
#include "records/binding.h"
#include "records/inputs.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Appended to the project name in the screen title's subtitle.
const QString kSubtitle = QStringLiteral(" · approved change orders revise the budget; pending ones are exposure");
// Record type of a budget line; lines are grouped into rows by their costCode field.
const QString kLine = QStringLiteral("budget_line");

QString money(qint64 v) { return Money::fmt(v, true); }
// Job title for printing and PDF: "Budget " followed by the project name.
QString jobTitle(const Rec& p) { return QStringLiteral("Budget ") + p.s(QStringLiteral("name")); }

// Shared by the head, every row's reading names and the TOTAL row. Original budget has no fixed
// width (nullopt), matching the stretching slot in each row; the other columns are 230 and 104
// wide.
const QList<GridCol>& columns()
{
    static const QList<GridCol> cols = {{QStringLiteral("Cost code"), 230}, {QStringLiteral("Original budget"), std::nullopt},
                                        {QStringLiteral("Approved COs"), 104}, {QStringLiteral("Revised"), 104},
                                        {QStringLiteral("Pending COs"), 104},  {QStringLiteral("Projected"), 104}};
    return cols;
}

// Rebuilt from the store when the print runs, so the printout shows current figures rather than
// those on screen; nullopt once the project is gone.
std::optional<PrintSource> freshBudget(const QString& projectId)
{
    DB& db = DB::shared();
    const std::optional<Rec> p = db.get(projectId);
    if (!p)
        return std::nullopt;
    return PrintSource::fromHtml(BudgetScreen::budgetHTML(*p, db.budget(p->id)));
}
}  // namespace

// --- BudgetRowView --------------------------------------------------------------------------------

BudgetRowView::BudgetRowView(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    row_ = new FigureRow(FigureRow::Look::row, 12, 4, this);
    outer->addWidget(row_);
    // 230 wide, the same as the Cost code column.
    name_ = new TextCell({}, [] { return tnFont(12, TnWeight::semibold); }, [] { return tnTheme().text; }, 230,
                         Qt::AlignLeft, row_);
    // Holds the original-budget controls that set() swaps. The trailing stretch keeps them at the
    // left while the slot takes the row's spare width.
    originalSlot_ = new QWidget(row_);
    originalLayout_ = new QHBoxLayout(originalSlot_);
    originalLayout_->setContentsMargins(0, 0, 0, 0);
    originalLayout_->addStretch(1);
    // The four other figure cells are made once here, and set() only updates their values.
    approved_ = new MoneyCell(0, 104, false, std::nullopt, row_);
    revised_ = new MoneyCell(0, 104, true, std::nullopt, row_);
    pending_ = new MoneyCell(0, 104, false, std::nullopt, row_);
    projected_ = new MoneyCell(0, 104, false, std::nullopt, row_);
    row_->cells()->addWidget(name_);
    row_->cells()->addWidget(originalSlot_, 1);
    for (MoneyCell* c : {approved_, revised_, pending_, projected_})
        row_->cells()->addWidget(c, 0, Qt::AlignVCenter);
}

// Example: lines {"a"} gives line "a" and an editable field; {} or {"a","b"} give "" and a
// read-only figure. Controls are rebuilt only when the line changes, so a field holding the
// keyboard survives refreshes of its own line.
void BudgetRowView::set(const QString& codeId, const Calc::BudgetRow& r, const QStringList& lines,
                        FocusOrder::Handover& keyboard)
{
    name_->setText(BudgetScreen::codeName(codeId));
    const QString line = lines.size() == 1 ? lines.first() : QString();
    // built_ forces the first build: a row with no single line gives "", which equals the initial
    // line_, and would otherwise build nothing.
    if (!built_ || line != line_) {
        // Editable with exactly one line; read-only with none or several.
        for (QWidget* w : {editor_, delete_, static_cast<QWidget*>(originalCell_)})
            if (w) {
                // Old controls leave the layout and are reported to keyboard, so focus held by one
                // can move to another row.
                originalLayout_->removeWidget(w);
                keyboard.drop(w);
            }
        editor_ = delete_ = nullptr;
        originalCell_ = nullptr;
        line_ = line;
        built_ = true;
        if (!line_.isEmpty()) {
            // Edits go to the line record's "original" field through recBinding.
            auto* field = new NumberField(recBinding(line_, QStringLiteral("original")), true, QString(), originalSlot_);
            field->setMessageFloating(true);
            tnNameInput(field, QStringLiteral("Original budget"));
            auto* del = new QToolButton(originalSlot_);
            del->setAutoRaise(true);
            del->setCursor(Qt::PointingHandCursor);
            del->setToolTip(QStringLiteral("Delete budget line"));
            del->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
            // A copy of the id, so the button removes the line it was made for even after line_
            // changes.
            const QString id = line_;
            connect(del, &QToolButton::clicked, this, [id] { DB::shared().remove(id); });
            field->setLeastWidth(120);
            // Icon colour and size follow each change of finish and zoom.
            tnOnAppearance(del, [del] {
                del->setIcon(TnIcon::icon(QStringLiteral("minus.circle"), 15, tnTheme().dim));
                del->setIconSize(QSize(tnPx(15), tnPx(15)));
            });
            // Field, then button, placed ahead of the slot's stretch.
            originalLayout_->insertWidget(0, field, 0, Qt::AlignVCenter);
            originalLayout_->insertWidget(1, del, 0, Qt::AlignVCenter);
            editor_ = field;
            delete_ = del;
        } else {
            // Shown when the code has no line or several; its value is set again below on every
            // call.
            originalCell_ = new MoneyCell(r.original, 104, false, std::nullopt, originalSlot_);
            originalLayout_->insertWidget(0, originalCell_, 0, Qt::AlignVCenter);
        }
    }
    if (originalCell_)
        originalCell_->setValue(r.original);
    approved_->setValue(r.approved);
    revised_->setValue(r.revised);
    // Pending change orders show in orange when nonzero, otherwise in the cell's default colour.
    pending_->set(r.pending, r.pending != 0 ? std::optional<QColor>(SysColor::orange()) : std::nullopt);
    projected_->setValue(r.projected);
    // Read with its cost code, as the eye reads the row across (the box's amount as stored: it
    // shows it once on screen).
    QStringList shown = texts();
    shown[1] = MoneyCell::text(r.original);
    // Column 1 is read from whichever original control exists.
    QWidget* original = editor_ ? editor_ : originalCell_;
    RowReading::name(row_, shown[0], columns(), {name_, original, approved_, revised_, pending_, projected_}, shown, 1);
    // Read as "<cost code>: Delete budget line", the words taken from its tooltip.
    if (delete_)
        tnNameInRow(delete_, shown[0]);
}

// Entry 0 is null because the name column holds no figure; dynamic_cast gives null if the editor
// is not a TnFitCell.
QList<TnFitCell*> BudgetRowView::figures() const
{
    TnFitCell* original = editor_ ? dynamic_cast<TnFitCell*>(editor_) : originalCell_;
    return {nullptr, original, approved_, revised_, pending_, projected_};
}

// Needs set() to have run first, since one of originalCell_ and editor_ must exist.
QStringList BudgetRowView::texts() const
{
    const QString original = originalCell_ ? originalCell_->text() : static_cast<NumberField*>(editor_)->text();
    return {name_->text(), original, approved_->text(), revised_->text(), pending_->text(), projected_->text()};
}

// --- BudgetScreen ---------------------------------------------------------------------------------

BudgetScreen::BudgetScreen(QWidget* parent)
    : ProjectScreen(QStringLiteral("budget"),
                    {kLine, QStringLiteral("co"), QStringLiteral("co_line"), QStringLiteral("cost_code")}, parent)
{
    start();
}

QString BudgetScreen::codeName(const QString& codeId)
{
    return codeId.isEmpty() ? QStringLiteral("Uncoded") : DB::shared().label(codeId);
}

// Add stays enabled only while a code is chosen, and the picker is refreshed to show the choice.
// add_ and picker_ are null until makeContent runs, hence the checks.
void BudgetScreen::setAddCode(const QString& id)
{
    addCode_ = id;
    if (add_)
        add_->setEnabled(!addCode_.isEmpty());
    if (picker_)
        picker_->refresh();
}

// tiles_ and totals_ are cleared first because they are refilled with this content's new cells;
// figures stay zero until updateContent.
QWidget* BudgetScreen::makeContent(const Rec& p)
{
    tiles_.clear();
    totals_.clear();

    auto* content = new QWidget(this);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);

    // Created without a parent and handed to ScreenTitle below, which sits at its right end.
    auto* trailing = new QWidget;
    auto* tr = new QHBoxLayout(trailing);
    tr->setContentsMargins(0, 0, 0, 0);
    // Bound to addCode_: a choice goes through setAddCode, which enables Add. The options come
    // from a function listing every cost code by its label.
    picker_ = new ThemedChoice(TextBinding::of([this] { return addCode_; }, [this](const QString& v) { setAddCode(v); }),
                               ThemedChoice::Options([] {
                                   QList<ChoiceOption> out;
                                   DB& db = DB::shared();
                                   for (const Rec& c : db.costCodes())
                                       out.append({c.id, db.label(c.id)});
                                   return out;
                               }),
                               trailing);
    tnNameInput(picker_, QStringLiteral("Cost code"));
    add_ = new TnChromeButton(QStringLiteral("plus"), QStringLiteral("Add Budget Line"), true, false, trailing);
    add_->setEnabled(!addCode_.isEmpty());
    connect(add_, &QPushButton::clicked, this, &BudgetScreen::addLine);
    auto* pdf = new TnChromeButton(QStringLiteral("doc.richtext"), QStringLiteral("PDF"), false, false, trailing);
    connect(pdf, &QPushButton::clicked, this, [this] {
        // The figures as drawn.
        if (const std::optional<Rec> pr = DB::shared().get(projectId()))
            PDFOut::saveHTML(budgetHTML(*pr, shown_), jobTitle(*pr));
    });
    const QString pid = p.id;
    // Unlike PDF, print reads fresh figures; the id is copied so the lambda does not keep p.
    auto* print = new PrintButton(jobTitle(p), false, false, [pid] { return freshBudget(pid); }, trailing);
    print_ = print;
    tr->addWidget(picker_);
    tr->addWidget(add_);
    tr->addWidget(pdf);
    tr->addWidget(print_);
    title_ = new ScreenTitle(module(), p.s(QStringLiteral("name")) + kSubtitle, trailing, content);
    col->addWidget(title_);

    // Five tiles, filled in a fixed order 0 to 4 by updateContent.
    auto* tiles = tileRow(5, content, tiles_);
    col->addLayout(tiles);

    auto* well = gridWell(columns(), module().title, content, list_);
    rows_.setList(list_);
    rows_.setFallback({add_, picker_});
    // The head is found inside the well, where gridWell created it.
    head_ = well->findChild<GridHead*>();

    auto* total = new FigureRow(FigureRow::Look::total, 18, 9, well);
    totalRow_ = total;
    totalName_ = new TextCell(QStringLiteral("TOTAL"), [] { return tnFont(12, TnWeight::heavy); },
                              [] { return tnTheme().accent2; }, 230, Qt::AlignLeft, total);
    total->cells()->addWidget(totalName_);
    // The total's original sits at the left of a stretching slot, as in each row, so the columns
    // line up.
    auto* originalSlot = new QWidget(total);
    auto* os = new QHBoxLayout(originalSlot);
    os->setContentsMargins(0, 0, 0, 0);
    totals_.append(new MoneyCell(0, 104, true, std::nullopt, originalSlot));
    os->addWidget(totals_.last());
    os->addStretch(1);
    total->cells()->addWidget(originalSlot, 1);
    // Adds approved, revised, pending and projected; totals_ then holds five cells, 0 to 4 in
    // column order, as the figures lambda and updateContent index them.
    for (int i = 0; i < 4; ++i) {
        totals_.append(new MoneyCell(0, 104, true, std::nullopt, total));
        total->cells()->addWidget(totals_.last(), 0, Qt::AlignVCenter);
    }
    // Only the well's direct child scroll area, so no nested scroll area is taken.
    gridFoot(well->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly), total);
    col->addWidget(well, 1);
    // A column grows, in every row, the TOTAL row and the head at once, when its figures need more room.
    head_->setFigures([this, head = head_] {
        if (head != head_)
            return QList<QList<TnFitCell*>>();  // the content of a project left, not yet gone
        // One list of figure cells per row, then the TOTAL row with null in its name column, in
        // the same shape as a row's figures().
        QList<QList<TnFitCell*>> figures = rows_.figures();
        figures.append({nullptr, totals_[0], totals_[1], totals_[2], totals_[3], totals_[4]});
        return figures;
    });

    printable_ = new Printable(content, 1, PrintJob{jobTitle(p), [pid] { return freshBudget(pid); }});

    // Lengths follow the zoom. The revised total is recoloured because accent2 changes with the
    // finish, and it uses shown_ so it keeps the value last drawn.
    tnOnAppearance(content, [col, tiles, tr, this] {
        col->setSpacing(tnPx(10));
        tiles->setSpacing(tnPx(10));
        tr->setSpacing(tnPx(8));
        picker_->setFixedWidth(tnPx(220));
        list_->setSpacing(tnPx(2));
        const int m = tnPx(6);
        list_->setContentsMargins(m, m, m, m);
        totals_[2]->set(shown_.total.revised, tnTheme().accent2);
    });
    return content;
}

// Refreshes the title, print job, tiles, rows and totals from one read of the budget and the
// contract.
void BudgetScreen::updateContent(const Rec& p)
{
    DB& db = DB::shared();
    title_->setSubtitle(p.s(QStringLiteral("name")) + kSubtitle);
    static_cast<PrintButton*>(print_)->setTitle(jobTitle(p));
    const QString pid = p.id;
    printable_->setJob(jobTitle(p), [pid] { return freshBudget(pid); });

    const Calc::BudgetSummary S = db.budget(p.id);
    const Calc::ContractSummary C = db.contract(p);
    shown_ = S;
    // The ids of the project's budget lines per cost code; a row is editable only when its code
    // has exactly one.
    QHash<QString, QStringList> linesByCode;
    for (const Rec* l : db.listRefs(kLine, p.id))
        linesByCode[l->s(QStringLiteral("costCode"))].append(l->id);

    // Margin is the revised contract minus the revised cost budget. Example: 100000 and 80000 give
    // 20000.
    const qint64 M = Cents::sub(C.revised, S.total.revised);
    tiles_[0]->set(QStringLiteral("Original contract"), money(C.original), QStringLiteral("doc.text"), std::nullopt, false);
    tiles_[1]->set(QStringLiteral("Revised contract"), money(C.revised), QStringLiteral("checkmark.seal"), std::nullopt,
                   false);
    tiles_[2]->set(QStringLiteral("Revised cost budget"), money(S.total.revised), QStringLiteral("chart.bar"),
                   std::nullopt, false);
    tiles_[3]->set(QStringLiteral("Projected margin"), money(M), QStringLiteral("percent"),
                   MoneyRules::marginNote(M, C.revised), false);
    // The last argument is true only while pending exposure is nonzero.
    tiles_[4]->set(QStringLiteral("Pending exposure"), money(S.total.pending), QStringLiteral("exclamationmark.triangle"),
                   std::nullopt, S.total.pending != 0);

    // Adds, removes and orders rows to match S.order; new rows are made in list_'s parent widget.
    rows_.sync(S.order, [this](const QString&) { return new BudgetRowView(list_->parentWidget()); });
    // A line deleted where change orders keep its row: the row stays without controls, and the
    // keyboard goes on to the nearest row that has them.
    FocusOrder::Handover keyboard;
    // Index of the row during whose set() keyboard became due; rows_.hand passes the focus on from
    // that row.
    qsizetype lostAt = -1;
    for (qsizetype k = 0; k < S.order.size(); ++k) {
        const bool had = keyboard.due();
        // A code missing from S.rows gets a default BudgetRow; one missing from linesByCode gets
        // no lines, so its row is read-only.
        rows_.value(S.order[k])->set(S.order[k], S.rows.value(S.order[k]), linesByCode.value(S.order[k]), keyboard);
        if (!had && keyboard.due())
            lostAt = k;
    }
    rows_.hand(keyboard, lostAt);

    totals_[0]->setValue(S.total.original);
    totals_[1]->setValue(S.total.approved);
    // Revised in accent2, as in the appearance hook.
    totals_[2]->set(S.total.revised, tnTheme().accent2);
    totals_[3]->setValue(S.total.pending);
    totals_[4]->setValue(S.total.projected);
    // Column widths are fitted again only after every figure is set.
    head_->fit();
    QList<QWidget*> cells{totalName_};
    for (MoneyCell* c : std::as_const(totals_))
        cells.append(c);
    // The TOTAL row is read like the others: its name, then the five total texts.
    RowReading::name(totalRow_, totalName_->text(), columns(), cells, QStringList{totalName_->text()} + totalTexts(), 1);
}

QStringList BudgetScreen::totalTexts() const
{
    QStringList out;
    for (MoneyCell* c : totals_)
        out.append(c->text());
    return out;
}

// Saves a new line for the chosen code, with amount "0" and the code's label as its description.
void BudgetScreen::addLine()
{
    if (addCode_.isEmpty())
        return;
    DB& db = DB::shared();
    Rec r = Rec::make(kLine);
    r.company = db.companyID();
    r.project = projectId();
    r.f = {{QStringLiteral("costCode"), addCode_},
           {QStringLiteral("original"), QStringLiteral("0")},
           {QStringLiteral("description"), db.label(addCode_)}};
    db.save(r);
    // Copied because setAddCode below clears addCode_.
    const QString code = addCode_;
    // The user goes on typing the new line's amount (a cost code with one line is edited in its row),
    // before the button, disabled again, lets the keyboard go to the control after it.
    flush();
    // originalEditor is null when the code now has several lines and its row is read-only.
    if (BudgetRowView* row = rows_.value(code))
        tnFocusNewRow(row->originalEditor());
    // Clearing the choice disables Add after the keyboard has moved to the new field.
    setAddCode(QString());
}

// Uses the summary it is given: shown_ for PDF, a fresh read for print. {1, 2, 3, 4, 5} are the
// indices of the money columns.
QString BudgetScreen::budgetHTML(const Rec& p, const Calc::BudgetSummary& s)
{
    QList<QStringList> rows;
    for (const QString& c : s.order) {
        // A code listed in order but missing from rows gives a default BudgetRow.
        const Calc::BudgetRow r = s.rows.value(c);
        rows.append({codeName(c), money(r.original), money(r.approved), money(r.revised), money(r.pending),
                     money(r.projected)});
    }
    rows.append({QStringLiteral("TOTAL"), money(s.total.original), money(s.total.approved), money(s.total.revised),
                 money(s.total.pending), money(s.total.projected)});
    return PDFOut::header(QStringLiteral("Project Budget"), p) +
           PDFOut::table({QStringLiteral("Cost code"), QStringLiteral("Original"), QStringLiteral("Approved COs"),
                          QStringLiteral("Revised"), QStringLiteral("Pending"), QStringLiteral("Projected")},
                         rows, {1, 2, 3, 4, 5});
}
