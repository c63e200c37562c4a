#include "hub/reportsscreen.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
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
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString oneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

const QList<GridCol>& columns()
{
    static const QList<GridCol> cols{{QStringLiteral("Project"), 220}, {QStringLiteral("Status"), std::nullopt},
                                     {QStringLiteral("Revised"), 104}, {QStringLiteral("Billed"), 104},
                                     {QStringLiteral("% billed"), 70}, {QStringLiteral("Retainage"), 100},
                                     {QStringLiteral("Paid"), 100},    {QStringLiteral("Cost"), 100},
                                     {QStringLiteral("Margin"), 104}};
    return cols;
}

QToolButton* menuButton(const QString& symbol, const QString& text, QMenu* menu, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAutoRaise(true);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setMenu(menu);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setToolButtonStyle(symbol.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    tnOnAppearance(b, [b, symbol] {
        b->setFont(tnFont(12, TnWeight::semibold));
        if (!symbol.isEmpty())
            b->setIcon(TnIcon::icon(symbol, 13, tnTheme().text));
    });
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
    const qreal widths[] = {104, 104, 0, 100, 100, 100, 104};
    for (int i = 0; i < 7; ++i) {
        if (i == 2) {
            pctLabel_ = new QLabel(this);
            pctLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(pctLabel_);
            continue;
        }
        auto* cell = new MoneyCell(0, widths[i], i == 6, std::nullopt, this);
        cells_.append(cell);
        row->addWidget(cell);
    }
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
    nameLabel_->setText(nameLabel_->fontMetrics().elidedText(name_, Qt::ElideRight, nameLabel_->width()));
    pctLabel_->setFont(tnMono(11, TnWeight::medium));
    pctLabel_->setFixedWidth(tnPx(70));
    pal = pctLabel_->palette();
    pal.setColor(QPalette::WindowText, t.dim);
    pctLabel_->setPalette(pal);
}

void WipRow::set(const ProjectRow& r)
{
    name_ = oneLine(r.p.s(QStringLiteral("number")) + QLatin1Char(' ') + r.p.s(QStringLiteral("name")));
    pct_ = percentOneDecimal(r.f.billedFraction());
    nameLabel_->setText(nameLabel_->fontMetrics().elidedText(name_, Qt::ElideRight, nameLabel_->width()));
    nameLabel_->setToolTip(name_);
    status_->setText(r.p.s(QStringLiteral("status")));
    pctLabel_->setText(pct_);
    const qint64 values[] = {r.f.contract.revised, r.f.billed, r.f.retainage, r.f.paid, r.f.cost, r.f.margin()};
    for (int i = 0; i < 6; ++i)
        cells_[i]->setValue(values[i]);
}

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
    auto* print = new PrintButton(QStringLiteral("WIP Report"), false, false,
                                  [] { return std::optional<PrintSource>(PrintSource::fromHtml(ReportsScreen::wipHTML())); }, trailing);
    auto* csv = new TnChromeButton(QStringLiteral("tablecells"), QStringLiteral("CSV"), false, false, trailing);
    connect(csv, &QAbstractButton::clicked, this, &ReportsScreen::saveWipCSV);
    saveMenu_ = new QMenu(this);
    printMenu_ = new QMenu(this);
    tr->addWidget(pdf);
    tr->addWidget(print);
    tr->addWidget(csv);
    tr->addWidget(menuButton(QString(), QStringLiteral("Project Reports"), saveMenu_, trailing));
    tr->addWidget(menuButton(QStringLiteral("printer.fill"), QStringLiteral("Print Project Report"), printMenu_, trailing));
    col->addWidget(new ScreenTitle(m_, QStringLiteral("Work in progress, billing and cost for every project"), trailing, this));

    auto* well = new TnWell(16, this);
    well->body()->setSpacing(0);
    well->body()->addWidget(new GridHead(columns(), well));
    auto* scroll = new QScrollArea(well);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    tnStyleScrollBars(scroll);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    list_ = new QVBoxLayout(inner);
    list_->addStretch(1);
    scroll->setWidget(inner);
    well->body()->addWidget(scroll, 1);
    col->addWidget(well, 1);
    tnOnAppearance(this, [this, col] {
        col->setSpacing(tnPx(10));
        list_->setSpacing(tnPx(2));
        list_->setContentsMargins(tnPx(6), tnPx(6), tnPx(6), tnPx(6));
    });

    connect(saveMenu_, &QMenu::triggered, this, [this](QAction* a) { saveProjectReport(a->data().toString()); });
    connect(printMenu_, &QMenu::triggered, this, [this](QAction* a) { printProjectReport(a->data().toString()); });
    DB& db = DB::shared();
    connect(&db, &DB::changed, this, [this](const RecChange& c) {
        if (Hub::touchesFigures(c))
            schedule();
    });
    connect(&db, &DB::companyIDChanged, this, &ReportsScreen::schedule);
    refresh();
}

QString ReportsScreen::menuText(const QString& name)
{
    return tnMenuText(oneLine(name));
}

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

void ReportsScreen::refresh()
{
    rows_ = rows();
    while (rowWidgets_.size() < rows_.size()) {
        auto* w = new WipRow;
        list_->insertWidget(int(rowWidgets_.size()), w);
        rowWidgets_.append(w);
    }
    while (rowWidgets_.size() > rows_.size()) {
        WipRow* w = rowWidgets_.takeLast();
        list_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    for (qsizetype i = 0; i < rows_.size(); ++i)
        rowWidgets_[i]->set(rows_[i]);

    for (QMenu* menu : {saveMenu_, printMenu_}) {
        menu->clear();
        for (const ProjectRow& r : std::as_const(rows_)) {
            QAction* a = menu->addAction(menuText(r.p.s(QStringLiteral("name"))));
            a->setData(r.p.id);
        }
    }
}

void ReportsScreen::saveWipPDF() { PDFOut::saveHTML(wipPdfHTML(rows_), QStringLiteral("WIP Report")); }

void ReportsScreen::saveWipCSV() { CSV::save(wipCSVRows(rows_), QStringLiteral("WIP Report")); }

void ReportsScreen::saveProjectReport(const QString& projectId)
{
    // Read again by id: the menu may be older than the record.
    const Rec* p = DB::shared().find(projectId);
    if (!p)
        return;
    const Rec project = *p;
    PDFOut::saveHTML(projectReport(project), QStringLiteral("Project Report ") + project.s(QStringLiteral("name")));
}

void ReportsScreen::printProjectReport(const QString& projectId)
{
    const Rec* p = DB::shared().find(projectId);
    if (!p)
        return;
    const Rec project = *p;
    PrintEngine::run({QStringLiteral("Project Report ") + project.s(QStringLiteral("name")),
                      [project] { return std::optional<PrintSource>(PrintSource::fromHtml(ReportsScreen::projectReport(project))); }});
}
