/*
 * Shows one project's job cost: a row per cost code with a spent bar and budget, committed, actual
 * and variance figures, four total tiles, and the same figures as an HTML report for PDF and
 * print. makeContent builds the widgets once per content, and updateContent refills them from a
 * single DB::jobCost result. updateContent relies on title_, tiles_, head_, print_ and printable_
 * made by makeContent, so it must run after it. Rows are kept in KeyedRows by cost-code id, so
 * rows whose code stays are refilled in place rather than rebuilt.
 */
#include "jobcostscreen.h"
#include "money/budgetscreen.h"
#include "money/figurerow.h"
#include "money/glowbar.h"
#include "money/gridhead.h"
#include "money/kpitile.h"
#include "money/moneycell.h"
#include "money/moneyrules.h"
#include "money/rowreading.h"
#include "money/textcell.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printcenter.h"
#include "output/printreports.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {
// Appended to the project name in both makeContent and updateContent; the leading " · " makes it
// read on from the name.
const QString kCostSubtitle = QStringLiteral(" · committed = issued POs · actual = costs + labor + equipment hours");

// Every money text on the screen, tiles and report goes through this one formatter, so they always
// agree.
QString costMoney(qint64 v) { return Money::fmt(v, true); }
// Shared by the PDF file, the print button and the print job; a project named "Main St" gives "Job
// Cost Main St".
QString costJobTitle(const Rec& p) { return QStringLiteral("Job Cost ") + p.s(QStringLiteral("name")); }

const QList<GridCol>& costColumns()
{
    // Widths match the row cells: 240 for the TextCell name, 104 for each MoneyCell, and no width
    // for Spent, whose bar takes the stretch.
    static const QList<GridCol> cols = {{QStringLiteral("Cost code"), 240}, {QStringLiteral("Spent"), std::nullopt},
                                        {QStringLiteral("Budget"), 104},    {QStringLiteral("Committed"), 104},
                                        {QStringLiteral("Actual"), 104},    {QStringLiteral("Variance"), 104}};
    return cols;
}

// Looks the project up again by id when printing starts, so a print carries the current name and
// figures; gives nullopt once the id no longer resolves.
std::optional<PrintSource> freshReport(const QString& projectId)
{
    const std::optional<Rec> p = DB::shared().get(projectId);
    if (!p)
        return std::nullopt;
    return PrintSource::fromHtml(JobCostScreen::reportHTML(*p));
}
}  // namespace

// --- JobCostRowView -------------------------------------------------------------------------------

JobCostRowView::JobCostRowView(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Kept in row_ so set() can name the whole row for screen readers.
    auto* row = row_ = new FigureRow(FigureRow::Look::row, 12, 6, this);
    outer->addWidget(row);
    name_ = new TextCell({}, [] { return tnFont(12, TnWeight::semibold); }, [] { return tnTheme().text; }, 240,
                         Qt::AlignLeft, row);
    bar_ = new GlowBar(0, QString(), row);
    budget_ = new MoneyCell(0, 104, false, std::nullopt, row);
    committed_ = new MoneyCell(0, 104, false, std::nullopt, row);
    actual_ = new MoneyCell(0, 104, true, std::nullopt, row);
    variance_ = new MoneyCell(0, 104, false, std::nullopt, row);
    row->cells()->addWidget(name_);
    // Stretch 1 lets the bar take whatever width the fixed 240 and 104 cells leave, as the
    // width-less Spent column does in the head.
    row->cells()->addWidget(bar_, 1);
    for (MoneyCell* c : {budget_, committed_, actual_, variance_})
        row->cells()->addWidget(c, 0, Qt::AlignVCenter);
}

void JobCostRowView::set(const QString& codeId, const Calc::CostRow& r)
{
    // Every cell is refilled on each call, including rows kept from an earlier sync, because their
    // figures may have changed.
    name_->setText(BudgetScreen::codeName(codeId));
    bar_->set(MoneyRules::spentFraction(r), MoneyRules::spentText(r));
    budget_->setValue(r.budget);
    committed_->setValue(r.committed);
    actual_->setValue(r.actual);
    const qint64 v = MoneyRules::variance(r);
    variance_->set(v, MoneyRules::varianceTint(v));
    // Read with its cost code, as the eye reads the row across.
    const QStringList shown = texts();
    // texts() is read only after all setters run, so the reading uses the new values, in the same
    // order as costColumns().
    RowReading::name(row_, shown[0], costColumns(), {name_, bar_, budget_, committed_, actual_, variance_}, shown, 1);
}

QList<TnFitCell*> JobCostRowView::figures() const
{
    // Nulls for the name and bar leave only the four money cells for the head to fit; the list
    // stays six long, one entry per column.
    return {nullptr, nullptr, budget_, committed_, actual_, variance_};
}

QStringList JobCostRowView::texts() const
{
    return {name_->text(), bar_->label(), budget_->text(), committed_->text(), actual_->text(), variance_->text()};
}

// --- JobCostScreen --------------------------------------------------------------------------------

JobCostScreen::JobCostScreen(QWidget* parent)
    : ProjectScreen(QStringLiteral("jobcost"),
                    {QStringLiteral("budget_line"), QStringLiteral("co"), QStringLiteral("co_line"),
                     QStringLiteral("cost_code"), QStringLiteral("po"), QStringLiteral("po_line"),
                     QStringLiteral("expense"), QStringLiteral("timecard"), QStringLiteral("equip_log"),
                     QStringLiteral("equipment")},
                    parent)
{
    start();
}

QWidget* JobCostScreen::makeContent(const Rec& p)
{
    // tileRow appends to tiles_, so without this a second makeContent would leave tiles_[0..3]
    // pointing at the previous content's tiles.
    tiles_.clear();

    auto* content = new QWidget(this);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);

    auto* trailing = new QWidget;
    auto* tr = new QHBoxLayout(trailing);
    tr->setContentsMargins(0, 0, 0, 0);
    auto* pdf = new TnChromeButton(QStringLiteral("doc.richtext"), QStringLiteral("PDF"), false, false, trailing);
    // Looks the project up at click time; if it is gone, nothing is saved.
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (const std::optional<Rec> pr = DB::shared().get(projectId()))
            PDFOut::saveHTML(reportHTML(*pr), costJobTitle(*pr));
    });
    // Only the id is captured, so each print rereads the record through freshReport instead of
    // using this copy.
    const QString pid = p.id;
    auto* print = new PrintButton(costJobTitle(p), false, false, [pid] { return freshReport(pid); }, trailing);
    print_ = print;
    tr->addWidget(pdf);
    tr->addWidget(print_);
    title_ = new ScreenTitle(module(), p.s(QStringLiteral("name")) + kCostSubtitle, trailing, content);
    col->addWidget(title_);

    auto* tiles = tileRow(4, content, tiles_);
    col->addLayout(tiles);

    // gridWell sets list_ through its reference; setList then clears rows keyed to the previous
    // list, so no old row is reused.
    auto* well = gridWell(costColumns(), module().title, content, list_, true);
    rows_.setList(list_);
    col->addWidget(well, 1);
    // A column grows, in every row and the head at once, when its figures need more room.
    head_ = well->findChild<GridHead*>();
    // Captures the head current at creation; once a newer makeContent has replaced head_, the old
    // head gets no rows instead of the new content's rows.
    head_->setFigures([this, head = head_] {
        if (head != head_)
            return QList<QList<TnFitCell*>>();  // the content of a project left, not yet gone
        return rows_.figures();
    });

    printable_ = new Printable(content, 1, PrintJob{costJobTitle(p), [pid] { return freshReport(pid); }});

    // Spacings are in tnPx and are set again on each appearance change, so they follow the current
    // scale.
    tnOnAppearance(content, [col, tiles, tr, this] {
        col->setSpacing(tnPx(10));
        tiles->setSpacing(tnPx(10));
        tr->setSpacing(tnPx(8));
        list_->setSpacing(tnPx(2));
        const int m = tnPx(6);
        list_->setContentsMargins(m, m, m, m);
    });
    return content;
}

void JobCostScreen::updateContent(const Rec& p)
{
    // The name can change between refreshes, so the subtitle, print title and print job are all
    // reset here.
    title_->setSubtitle(p.s(QStringLiteral("name")) + kCostSubtitle);
    static_cast<PrintButton*>(print_)->setTitle(costJobTitle(p));
    const QString pid = p.id;
    printable_->setJob(costJobTitle(p), [pid] { return freshReport(pid); });

    // Computed once per refresh; the tiles and every row read from this one result.
    const Calc::JobCost jc = DB::shared().jobCost(p.id);
    const qint64 v = MoneyRules::variance(jc.total);
    tiles_[0]->set(QStringLiteral("Revised budget"), costMoney(jc.total.budget), QStringLiteral("chart.bar"), std::nullopt,
                   false);
    tiles_[1]->set(QStringLiteral("Committed"), costMoney(jc.total.committed), QStringLiteral("cart"), std::nullopt, false);
    tiles_[2]->set(QStringLiteral("Actual cost"), costMoney(jc.total.actual), QStringLiteral("creditcard"), std::nullopt,
                   false);
    // The tile warns only when the variance is negative, e.g. -500 paints it in the warning
    // colour.
    tiles_[3]->set(QStringLiteral("Variance"), costMoney(v), QStringLiteral("plusminus"), std::nullopt, v < 0);

    // Keeps rows whose id stays, makes new ones parented to the list's widget, and drops rows
    // whose code is gone.
    rows_.sync(jc.order, [this](const QString&) { return new JobCostRowView(list_->parentWidget()); });
    for (const QString& c : jc.order)
        rows_.value(c)->set(c, jc.rows.value(c));
    // Runs after every row is filled, so the columns widen to the new figures.
    head_->fit();
}

QString JobCostScreen::reportHTML(const Rec& p)
{
    const Calc::JobCost jc = DB::shared().jobCost(p.id);
    QString html = PDFOut::header(QStringLiteral("Job Cost Report — Budget vs Actual"), p) + PrintReports::dateLine();
    QList<QStringList> rows;
    // Columns differ from the screen: there is no bar, and the spent text comes last as "% spent".
    for (const QString& c : jc.order) {
        const Calc::CostRow r = jc.rows.value(c);
        rows.append({BudgetScreen::codeName(c), costMoney(r.budget), costMoney(r.committed), costMoney(r.actual),
                     costMoney(MoneyRules::variance(r)), MoneyRules::spentText(r)});
    }
    // TOTAL follows the cost-code rows; with no codes, the table holds only this row. Indices 1 to
    // 5 cover every column except the cost-code name.
    rows.append({QStringLiteral("TOTAL"), costMoney(jc.total.budget), costMoney(jc.total.committed), costMoney(jc.total.actual),
                 costMoney(MoneyRules::variance(jc.total)), MoneyRules::spentText(jc.total)});
    html += PDFOut::table({QStringLiteral("Cost code"), QStringLiteral("Budget"), QStringLiteral("Committed"),
                           QStringLiteral("Actual"), QStringLiteral("Variance"), QStringLiteral("% spent")},
                          rows, {1, 2, 3, 4, 5});
    return html;
}
