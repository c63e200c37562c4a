/*
 * Builds the Reports screen: a title row of buttons for the WIP PDF, the printout, the CSV file
 * and two project-report menus, above a column head and a list of WIP rows that scroll sideways
 * together. refresh() reads every project's figures into rows_, sizes the columns to the widest
 * figure of all rows, hands WipList a pointer to rows_, and then sets the table's least width.
 * WipList makes WipRow tiles only for the rows in view and fills each one from that list, while a
 * hidden probe row measures the row height and the pill widths. Store changes that touch the
 * figures trigger a coalesced refresh, which waits while the screen is hidden.
 */
#include "hub/reportsscreen.h"
#include "kit/tnfit.h"
#include "money/keyedrows.h"
#include "kit/tnplain.h"
#include "kit/tncontrols.h"
#include "kit/tnmenus.h"
#include "kit/tnwidgets.h"
#include "money/gridhead.h"
#include "money/moneycell.h"
#include "output/csv.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printengine.h"
#include "records/badges.h"
#include "shell/screentitle.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The same font both sets the percent label and measures the percent column's needed width, so the
// two agree.
QFont pctFont() { return tnMono(11, TnWeight::medium); }

// The nine columns follow the order of the report's cells; only Status has no fixed width.
const QList<GridCol>& columns()
{
    static const QList<GridCol> cols{{QStringLiteral("Project"), 220}, {QStringLiteral("Status"), std::nullopt},
                                     {QStringLiteral("Revised"), 104}, {QStringLiteral("Billed"), 104},
                                     {QStringLiteral("% billed"), 70}, {QStringLiteral("Retainage"), 100},
                                     {QStringLiteral("Paid"), 100},    {QStringLiteral("Cost"), 100},
                                     {QStringLiteral("Margin"), 104}};
    return cols;
}

// A themed button like its neighbours in the title row that opens a menu of projects.
TnChromeButton* menuButton(const QString& symbol, const QString& text, QMenu* menu, QWidget* parent)
{
    auto* b = new TnChromeButton(symbol, text, false, false, parent);
    b->setMenu(menu);
    return b;
}

}  // namespace

// --- WipRow -----------------------------------------------------------------------------------

WipRow::WipRow(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    nameLabel_ = new QLabel(this);
    nameLabel_->setTextFormat(Qt::PlainText);
    row->addWidget(nameLabel_);
    auto* pillBox = new QHBoxLayout;
    status_ = new StatusPill(QString(), this);
    pillBox->addWidget(status_);
    pillBox->addStretch(1);
    row->addLayout(pillBox, 1);
    const auto& cols = columns();
    // Slot i stands for column i + 2, and slot 2 (column 4) is the percent label. cells_ therefore
    // holds revised, billed, retainage, paid, cost and margin in that order, and set() and
    // figures() rely on it; only the last, the margin, gets true.
    for (int i = 0; i < 7; ++i) {
        if (i == 2) {
            pctLabel_ = new TnFigureLabel(*cols[4].width, MoneyCell::minScale, this);
            pctLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(pctLabel_);
            continue;
        }
        auto* cell = new MoneyCell(0, *cols[i + 2].width, i == 6, std::nullopt, this);
        cells_.append(cell);
        row->addWidget(cell);
    }
    // The spacing, the margins and the look are applied again on each appearance change, so a zoom
    // or theme change also resizes the fixed-width name.
    tnOnAppearance(this, [this, row] {
        row->setSpacing(tnPx(6));
        row->setContentsMargins(tnPx(12), tnPx(6), tnPx(12), tnPx(6));
        applyLook();
    });
}

void WipRow::applyLook()
{
    const TnTheme& t = tnTheme();
    nameLabel_->setFont(tnFont(12, TnWeight::semibold));
    nameLabel_->setFixedWidth(tnPx(220));
    QPalette pal = nameLabel_->palette();
    pal.setColor(QPalette::WindowText, t.text);
    nameLabel_->setPalette(pal);
    // The name is elided again from the full name_ after the fixed width changes.
    nameLabel_->setText(nameLabel_->fontMetrics().elidedText(name_, Qt::ElideRight, nameLabel_->width()));
    pctLabel_->setFont(pctFont());
    pal = pctLabel_->palette();
    pal.setColor(QPalette::WindowText, t.dim);
    pctLabel_->setPalette(pal);
}

void WipRow::set(const ProjectRow& r)
{
    // The full one-line name is kept so that applyLook can elide it again at a new width; the
    // tooltip carries a shortened form of it.
    name_ = tnOneLine(r.p.s(QStringLiteral("number")) + QLatin1Char(' ') + r.p.s(QStringLiteral("name")));
    pct_ = r.f.billedPercent();
    nameLabel_->setText(tnElideRight(nameLabel_->fontMetrics(), name_, nameLabel_->width()));
    nameLabel_->setToolTip(tnPlainTip(tnShortened(name_)));
    status_->setText(r.p.s(QStringLiteral("status")));
    pctLabel_->setFigure(pct_);
    // These values follow the order of cells_, with the margin last.
    const qint64 values[] = {r.f.contract.revised, r.f.billed, r.f.retainage, r.f.paid, r.f.cost, r.f.margin()};
    for (int i = 0; i < 6; ++i)
        cells_[i]->setValue(values[i]);
}

QList<TnFitCell*> WipRow::figures() const
{
    // The two nulls for project and status keep each list index equal to its column index, so the
    // width of column c reaches that column's cell.
    return {nullptr, nullptr, cells_[0], cells_[1], pctLabel_, cells_[2], cells_[3], cells_[4], cells_[5]};
}

// Collects each figure column's text from every row. The percent column gets the larger of its
// scaled base width and the least width that fits its texts; each money column is sized through
// MoneyCell, with the last column flagged. Columns 0 and 1 stay 0.
QList<int> WipRow::neededWidths(const QList<ProjectRow>& rows)
{
    const auto& cols = columns();
    QList<QStringList> texts(cols.size());
    for (const ProjectRow& r : rows) {
        // The cells as the report writes them: the figures stand in the same columns on screen.
        const QStringList line = ReportsScreen::line(r);
        // The bounds stop at the shorter of the line's cells and the columns.
        for (qsizetype c = 2; c < line.size() && c < texts.size(); ++c)
            texts[c].append(line[c]);
    }
    QList<int> px(cols.size(), 0);
    for (qsizetype c = 2; c < cols.size(); ++c)
        px[c] = c == 4 ? std::max(tnPx(*cols[c].width), FitText::least(texts[c], pctFont(), MoneyCell::minScale))
                       : MoneyCell::neededWidth(texts[c], *cols[c].width, c == cols.size() - 1);
    return px;
}

int WipRow::statusWidth() const { return status_->sizeHint().width(); }

int WipRow::statusWidthFor(const QString& status) const
{
    // A throwaway pill in the row's font measures a status that no tile may be showing.
    StatusPill probe(status);
    probe.setFont(status_->font());
    return probe.sizeHint().width();
}

// --- WipList ----------------------------------------------------------------------------------

WipList::WipList(QWidget* parent) : LazyTiles(parent), probe_(new WipRow(this))
{
    // The probe only measures; it stays hidden and is never handed a row.
    probe_->hide();
    // After the probe's own look hook (connected first): the rows' height follows the zoom.
    tnOnAppearance(this, [this] {
        const int pad = tnPx(6);
        setContentsMargins(pad, pad, pad, pad);
        relayout();
    });
}

void WipList::setColumnWidths(const QList<int>& px)
{
    // The widths are kept so that fill() gives them to tiles made or reused later; here only the
    // tiles that exist now are set.
    widths_ = px;
    for (WipRow* r : rows())
        TnFitCell::setColumnWidths(r->figures(), widths_);
}

void WipList::setRows(const QList<ProjectRow>* rows)
{
    // Only the pointer is held: the list it points to must outlive this widget's use of it, and
    // ReportsScreen passes its own rows_. setCount fills the tiles in view again.
    rows_ = rows;
    setCount(rows_->size());
}

QList<WipRow*> WipList::rows() const
{
    QList<WipRow*> out;
    for (QWidget* t : tiles())
        out.append(static_cast<WipRow*>(t));
    return out;
}

// Measures one pill per distinct status, so 300 projects with 3 statuses make 3 probes; the result
// is 0 before setRows.
int WipList::widestStatus() const
{
    int widest = 0;
    if (!rows_)
        return widest;
    QSet<QString> seen;
    for (const ProjectRow& r : *rows_) {
        const QString status = r.p.s(QStringLiteral("status"));
        if (!seen.contains(status)) {
            seen.insert(status);
            widest = std::max(widest, probe_->statusWidthFor(status));
        }
    }
    return widest;
}

// A row is spoken as "number name, status, heading figure, …", built from line(); an index outside
// the rows gives an empty string.
QString WipList::accessibleItemName(int i) const
{
    if (!rows_ || i < 0 || i >= rows_->size())
        return {};
    const ProjectRow& r = (*rows_)[i];
    const QStringList cells = ReportsScreen::line(r);
    const QStringList& heads = ReportsScreen::wipHeaders();
    QStringList spoken{tnOneLine(cells[0], 200) + QLatin1Char(' ') + tnOneLine(cells[1], 200),
                       tnOneLine(r.p.s(QStringLiteral("status")), 200)};
    // The headings from index 2 onward pair with the figure cells because wipHeaders() and line()
    // share the same order.
    for (qsizetype k = 2; k < cells.size(); ++k)
        spoken << heads[k] + QLatin1Char(' ') + cells[k];
    return spoken.join(QStringLiteral(", "));
}

QWidget* WipList::makeTile() { return new WipRow(this); }

void WipList::fill(QWidget* tile, qsizetype index)
{
    auto* row = static_cast<WipRow*>(tile);
    row->set((*rows_)[index]);
    // The widths are applied each time a tile takes a row, so a tile made or reused after
    // setColumnWidths still gets the current widths.
    TnFitCell::setColumnWidths(row->figures(), widths_);
}

// Every row is as tall as the hidden probe's size hint.
int WipList::tileHeight() const { return probe_->sizeHint().height(); }

int WipList::gap() const { return tnPx(2); }

// The row paints nothing of its own; its child widgets draw the cells.
void WipRow::paintEvent(QPaintEvent*) {}

// --- ReportsScreen ----------------------------------------------------------------------------

ReportsScreen::ReportsScreen(const ModuleDef& m, QWidget* parent) : QWidget(parent), m_(m)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);

    auto* trailing = new QWidget;
    auto* tr = new QHBoxLayout(trailing);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setAlignment(Qt::AlignVCenter);
    auto* pdf = new TnChromeButton(QStringLiteral("doc.richtext.fill"), QStringLiteral("WIP PDF"), true, false, trailing);
    connect(pdf, &QAbstractButton::clicked, this, &ReportsScreen::saveWipPDF);
    // When printing, the print button reads every record again through wipSource(), rather than
    // using the rows on display.
    auto* print = new PrintButton(QStringLiteral("WIP Report"), false, false,
                                  [] { return std::optional<PrintSource>(ReportsScreen::wipSource()); }, trailing);
    auto* csv = new TnChromeButton(QStringLiteral("tablecells"), QStringLiteral("CSV"), false, false, trailing);
    connect(csv, &QAbstractButton::clicked, this, &ReportsScreen::saveWipCSV);
    saveMenu_ = new QMenu(this);
    printMenu_ = new QMenu(this);
    tr->addWidget(pdf);
    tr->addWidget(print);
    tr->addWidget(csv);
    tr->addWidget(menuButton(QStringLiteral("doc.richtext"), QStringLiteral("Project Reports"), saveMenu_, trailing));
    tr->addWidget(menuButton(QStringLiteral("printer.fill"), QStringLiteral("Print Project Report"), printMenu_, trailing));
    col->addWidget(new ScreenTitle(m_, QStringLiteral("Work in progress, billing and cost for every project"), trailing, this));

    // The head and the rows scroll sideways together when the window is too narrow for the nine
    // columns (a large zoom), so the figures always stand under their titles.
    auto* well = new TnWell(16, this);
    auto* across = plainScroll(well, Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff);
    table_ = new QWidget;
    table_->setAutoFillBackground(false);
    auto* tableCol = new QVBoxLayout(table_);
    tableCol->setContentsMargins(0, 0, 0, 0);
    tableCol->setSpacing(0);
    headBox_ = new QHBoxLayout;
    head_ = new GridHead(columns(), table_);
    headBox_->addWidget(head_);
    tableCol->addLayout(headBox_);
    // The list scrolls only up and down and its bar is always shown, so the head's right inset,
    // which takes the bar's width, always matches it.
    auto* scroll = plainScroll(table_, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn);
    // list_ is made without a parent; setWidget hands it to the scroll area.
    list_ = new WipList;
    list_->setAccessibleName(QStringLiteral("Work in progress"));
    list_->setAutoFillBackground(false);
    scroll->setWidget(list_);
    tableCol->addWidget(scroll, 1);
    across->setWidget(table_);
    well->body()->addWidget(across, 1);
    col->addWidget(well, 1);
    tnOnAppearance(this, [this, col, scroll] {
        col->setSpacing(tnPx(10));
        const int pad = tnPx(6);
        // The rows stand inside the list's padding and left of its scroll bar: the head keeps the
        // same insets so each title sits over its column.
        headBox_->setContentsMargins(pad, 0, pad + scroll->verticalScrollBar()->sizeHint().width(), 0);
        // These run after the head's margins are set, because fitTableWidth reads headBox_'s
        // margins.
        fitColumns();
        fitTableWidth();
    });

    // The menus get their items when opened: a company of hundreds of projects would otherwise
    // make two items per project on every visit.
    connect(saveMenu_, &QMenu::aboutToShow, this, &ReportsScreen::fillMenus);
    connect(printMenu_, &QMenu::aboutToShow, this, &ReportsScreen::fillMenus);
    // Each item carries the project id as its data; the chosen report looks the project up again
    // by that id.
    connect(saveMenu_, &QMenu::triggered, this, [this](QAction* a) { saveProjectReport(a->data().toString()); });
    connect(printMenu_, &QMenu::triggered, this, [this](QAction* a) { printProjectReport(a->data().toString()); });
    DB& db = DB::shared();
    connect(&db, &DB::changed, this, [this](const RecChange& c) {
        // Only changes that can alter the figures lead to a refresh; all others are ignored.
        if (Hub::touchesFigures(c))
            schedule();
    });
    connect(&db, &DB::companyIDChanged, this, &ReportsScreen::schedule);
    // The first reading happens at once and is not coalesced.
    refresh();
}

QList<WipRow*> ReportsScreen::rowWidgets() const { return list_->rows(); }

QString ReportsScreen::menuText(const QString& name)
{
    return tnMenuText(tnOneLine(name));
}

// When visible, the refresh is coalesced to run soon; when hidden, it is deferred, and showEvent's
// flush runs it, so a hidden screen does no work per change.
void ReportsScreen::schedule()
{
    if (isVisible())
        refresh_.schedule();
    else
        refresh_.defer();
}

void ReportsScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    refresh_.flush();
}

// fitColumns runs before setRows so that the tiles setCount fills already get the new widths;
// fitTableWidth runs after, because widestStatus reads the rows the list now points to. The menus
// are only marked stale and are rebuilt at once only if one is open.
void ReportsScreen::refresh()
{
    rows_ = rows();
    fitColumns();
    list_->setRows(&rows_);
    fitTableWidth();
    menusStale_ = true;
    if (saveMenu_->isVisible() || printMenu_->isVisible())
        fillMenus();
}

// Both menus are rebuilt only when stale, with one item per project in row order; reportsMenu()
// and printMenu() call this too, so their items are current.
void ReportsScreen::fillMenus()
{
    if (!menusStale_)
        return;
    menusStale_ = false;
    for (QMenu* menu : {saveMenu_, printMenu_}) {
        menu->clear();
        for (const ProjectRow& r : std::as_const(rows_)) {
            QAction* a = menu->addAction(menuText(r.p.s(QStringLiteral("name"))));
            a->setData(r.p.id);
        }
    }
}

void ReportsScreen::fitColumns()
{
    // From every project's figures, not only the rows in view: a column grows for the widest.
    const QList<int> px = WipRow::neededWidths(rows_);
    head_->setWidths(px);
    list_->setColumnWidths(px);
}

void ReportsScreen::fitTableWidth()
{
    // The least width at which every column has its own width and the status column its widest
    // pill; below it the table scrolls sideways instead of squeezing the head's status title away.
    qreal fixed = 0;
    // Status has no fixed width, so it adds 0 here, and the widest pill takes its place below.
    for (const GridCol& c : head_->shownColumns())
        fixed += c.width.value_or(0);
    const int status = list_->widestStatus();
    const QMargins head = headBox_->contentsMargins();
    const int cols = int(columns().size());
    // tnPx scales the fixed widths, the padding on both sides and the eight gaps between nine
    // columns together; the pill width, already measured in the current font, is added after. The
    // head's own minimum wins when it is larger, and the head's insets are added last.
    table_->setMinimumWidth(std::max(tnPx(fixed + 2 * GridHead::padX + (cols - 1) * GridHead::spacing) + status,
                                     head_->minimumSizeHint().width()) +
                            head.left() + head.right());
}

// Saves the rows on display (rows_), not a fresh reading.
void ReportsScreen::saveWipPDF() { PDFOut::saveHTML(wipHTML(rows_), QStringLiteral("WIP Report"), wipLandscape); }

void ReportsScreen::saveWipCSV() { CSV::save(wipCSVRows(rows_), QStringLiteral("WIP Report")); }

void ReportsScreen::saveProjectReport(const QString& projectId)
{
    // Read again by id: the menu may be older than the record.
    const Rec* p = DB::shared().find(projectId);
    if (!p)
        return;
    // The report is built from a copy of the record rather than from the store's pointer.
    const Rec project = *p;
    PDFOut::saveHTML(projectReport(project), QStringLiteral("Project Report ") + project.s(QStringLiteral("name")));
}

void ReportsScreen::printProjectReport(const QString& projectId)
{
    const Rec* p = DB::shared().find(projectId);
    if (!p)
        return;
    // The print job's lambda captures this copy, so the page is built later from that record.
    const Rec project = *p;
    PrintEngine::run({QStringLiteral("Project Report ") + project.s(QStringLiteral("name")),
                      [project] { return std::optional<PrintSource>(PrintSource::fromHtml(ReportsScreen::projectReport(project))); }});
}
