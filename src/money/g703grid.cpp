/*
 * Builds the G703 continuation sheet: G703Grid holds a GridHead over a scrolling list of G703Row
 * widgets kept in KeyedRows by schedule-of-values id. update() syncs the rows to the lines' order,
 * creating each new row with two NumberFields bound through the Binder. It then pushes each line's
 * figures into its row and asks the head to fit. The head reads every row's figures() to widen
 * columns, so a row's cells, texts() and figures() must keep the columns() order.
 */
#include "g703grid.h"
#include "kit/tnplain.h"
#include "kit/tnwidgets.h"
#include "money/moneycell.h"
#include "money/moneyrules.h"
#include "money/rowreading.h"
#include "money/textcell.h"
#include "kit/tnui.h"
#include "records/inputs.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QSet>
#include <QScrollArea>
#include <QVBoxLayout>

// --- G703Row --------------------------------------------------------------------------------------

G703Row::G703Row(const TextBinding& thisPeriod, const TextBinding& stored, QWidget* parent) : QWidget(parent)
{
    // The column indexes match the cells built below: 0 item, 1 description, 2 to 9 the figures;
    // the description is the only column with no width, so every width dereferenced here exists.
    const auto& cols = G703Grid::columns();
    auto* row = new QHBoxLayout(this);
    item_ = new TextCell({}, [] { return tnMono(11, TnWeight::bold); }, [] { return tnTheme().accent2; },
                         cols[0].width, Qt::AlignLeft, this);
    desc_ = new TextCell({}, [] { return tnFont(11.5, TnWeight::regular); }, [] { return tnTheme().text; },
                         std::nullopt, Qt::AlignLeft, this);
    scheduled_ = new MoneyCell(0, *cols[2].width, false, std::nullopt, this);
    previous_ = new MoneyCell(0, *cols[3].width, false, std::nullopt, this);
    this_ = new NumberField(thisPeriod, true, QString(), this);
    stored_ = new NumberField(stored, true, QString(), this);
    completed_ = new MoneyCell(0, *cols[6].width, true, std::nullopt, this);
    pct_ = new TextCell({}, [] { return tnMono(10.5, TnWeight::medium); }, [] { return tnTheme().dim; },
                        cols[7].width, Qt::AlignRight, this);
    balance_ = new MoneyCell(0, *cols[8].width, false, std::nullopt, this);
    retainage_ = new MoneyCell(0, *cols[9].width, false, std::nullopt, this);
    for (NumberField* f : {this_, stored_})
        f->setMessageFloating(true);
    this_->setLeastWidth(*cols[4].width);
    stored_->setLeastWidth(*cols[5].width);
    // The percent cell shares the money cells' least scale, so it shrinks like them.
    pct_->setFigure(MoneyCell::minScale);
    tnNameInput(this_, cols[4].title);
    tnNameInput(stored_, cols[5].title);
    row->addWidget(item_);
    // Only the description takes a stretch factor; every other cell keeps its width and is centred
    // vertically.
    row->addWidget(desc_, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{scheduled_, previous_, this_, stored_, completed_, pct_, balance_,
                                                      retainage_})
        row->addWidget(w, 0, Qt::AlignVCenter);
    tnOnAppearance(this, [this] { applyLook(); });
}

void G703Row::applyLook()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setSpacing(tnPx(GridHead::spacing));
    row->setContentsMargins(tnPx(GridHead::padX), tnPx(3), tnPx(GridHead::padX), tnPx(3));
}

void G703Row::set(const Rec& sov, const Calc::PayRow& r, bool locked)
{
    item_->setText(sov.s(QStringLiteral("item")));
    desc_->setText(sov.s(QStringLiteral("description")));
    desc_->setToolTip(tnPlainTip(sov.s(QStringLiteral("description"))));
    scheduled_->setValue(r.line.scheduled);
    previous_->setValue(r.line.previous);
    completed_->setValue(r.completed);
    pct_->setText(MoneyRules::pct(r.pct));
    balance_->setValue(r.balance);
    // The retainage column shows retainage on work and on stored material summed through
    // Cents::add.
    retainage_->setValue(Cents::add(r.retWork, r.retMat));
    this_->setEnabled(!locked);
    stored_->setEnabled(!locked);
    // refresh() reads the bindings again; the fields were enabled or disabled just above according
    // to locked.
    this_->refresh();
    stored_->refresh();
    // Naming runs last because it reads texts(), which must already hold the new values.
    nameForReaders();
}

void G703Row::nameForReaders()
{
    // The row reads as the eye reads it across; its boxes are named with their line.
    const QStringList shown = texts();
    // The cells and their texts are passed in the same ten-column order as columns().
    RowReading::name(this, RowReading::line(shown[0], shown[1]), G703Grid::columns(),
                     {item_, desc_, scheduled_, previous_, this_, stored_, completed_, pct_, balance_, retainage_}, shown, 2);
}

QStringList G703Row::texts() const
{
    return {item_->text(),         desc_->text(),    scheduled_->text(), previous_->text(), this_->text(),
            stored_->text(),       completed_->text(), pct_->text(),     balance_->text(),  retainage_->text()};
}

QList<TnFitCell*> G703Row::figures() const
{
    // Null for item and description: GridHead::fit skips null entries, so those two columns never
    // grow from figures.
    return {nullptr, nullptr, scheduled_, previous_, this_, stored_, completed_, pct_, balance_, retainage_};
}

// --- G703Grid -------------------------------------------------------------------------------------

const QList<GridCol>& G703Grid::columns()
{
    // Built once; the widths are in points at 100 %.
    static const QList<GridCol> cols = {{QStringLiteral("Item"), 50},       {QStringLiteral("Description"), std::nullopt},
                                        {QStringLiteral("Scheduled"), 96},  {QStringLiteral("Previous"), 96},
                                        {QStringLiteral("This period"), 110}, {QStringLiteral("Stored"), 100},
                                        {QStringLiteral("Completed"), 96},  {QStringLiteral("%"), 50},
                                        {QStringLiteral("Balance"), 96},    {QStringLiteral("Retainage"), 86}};
    return cols;
}

G703Grid::G703Grid(Binder bind, QWidget* parent) : TnWell(12, parent), bind_(std::move(bind))
{
    body()->setSpacing(0);
    head_ = new GridHead(columns());
    body()->addWidget(gridAcross(this, head_, rowScroll(this, list_, true)), 1);
    rows_.setList(list_);
    // A column grows, in every row and the head at once, when its figures need more room.
    head_->setFigures([this] { return rows_.figures(); });
    setAccessibleName(QStringLiteral("Continuation sheet"));
    tnOnAppearance(this, [this] { applyLook(); });
}

void G703Grid::applyLook()
{
    list_->setSpacing(tnPx(2));
    list_->setContentsMargins(0, tnPx(4), 0, tnPx(4));
}

void G703Grid::update(const QList<Rec>& sov, const Calc::PayApp& calc, bool locked)
{
    QStringList order;
    order.reserve(sov.size());
    for (const Rec& s : sov)
        order.append(s.id);
    rows_.sync(order, [this](const QString& id) {
        // A new row is parented to the list's widget and bound to the thisPeriod and stored keys
        // of its own line.
        auto* row = new G703Row(bind_(id, QStringLiteral("thisPeriod")), bind_(id, QStringLiteral("stored")),
                                list_->parentWidget());
        for (NumberField* f : {row->thisPeriod(), row->stored()})
            connect(f, &NumberField::neededWidthChanged, head_, &GridHead::fitSoon);
        return row;
    });
    // Rows are paired with calc.rows by index and only up to the shorter list; with five lines and
    // four calc rows, the fifth row is not set here.
    for (qsizetype i = 0; i < sov.size() && i < calc.rows.size(); ++i)
        rows_.value(sov[i].id)->set(sov[i], calc.rows[i], locked);
    // The head refits at once, after every row holds its new texts, so the column widths follow
    // the new figures.
    head_->fit();
}
