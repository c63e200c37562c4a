/*
 * Draws a grouped bar chart of contract, billed and cost per project name, with a painted legend
 * above it and a note under it naming projects whose bars are left out. setRows stores the rows,
 * updates the note and the accessible description, and marks the plot stale. The plot is made only
 * when its tile comes into view or an accessor asks for it; applyRows then turns the rows into
 * categories and dollars (valuesOf), fills the three sets in place and rebuilds the value axis
 * from ticksFor. applyLook restyles on appearance changes, fitNames hides names when categories
 * get too narrow, and spoken() groups rows the same way for a screen reader.
 */
#include "hub/hubchart.h"
#include "hub/lazytiles.h"
#include "kit/tnplain.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "store/fmt.h"
#include "store/amountbounds.h"
#include "store/money.h"
#include <algorithm>
#include <array>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QLabel>
#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The most of a project name the chart shows under its bars.
constexpr qsizetype categoryChars = 200;
// The least width of a category whose name is shown under it (x zoom).
constexpr qreal kLeastNameWidth = 24;

// The order here is the order of the three sets and of seriesColors: the legend pairs kSeries[i]
// with colors[i].
const QStringList kSeries{QStringLiteral("Contract"), QStringLiteral("Billed"), QStringLiteral("Cost")};

QList<QColor> seriesColors(const TnTheme& t)
{
    QColor cost = t.accent2;
    cost.setAlphaF(0.7);
    return {t.metalHi, t.accent, cost};
}

// Puts new values into a set without replacing the set.
void fill(QBarSet* set, const QList<double>& values)
{
    // With the same number of bars only the values that differ are replaced, so a refresh with
    // unchanged figures leaves the set untouched; any other count empties the set and appends the
    // new values.
    if (set->count() == values.size()) {
        for (qsizetype i = 0; i < values.size(); ++i)
            if (set->at(int(i)) != values[i])
                set->replace(int(i), values[i]);
        return;
    }
    if (set->count() > 0)
        set->remove(0, set->count());
    set->append(values);
}

}  // namespace

// The legend: three rounded swatches (12 x 12, radius 3, not zoomed) with the series names.
class HubLegend : public QWidget {
public:
    explicit HubLegend(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(tnFont(11, TnWeight::semibold));
        // The height is the larger of the 12 px swatch and the font's line height, rounded up.
        return {tnPx(200), int(std::ceil(std::max<qreal>(12, fm.height())))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TnTheme& t = tnTheme();
        const QList<QColor> colors = seriesColors(t);
        const QFont f = tnFont(11, TnWeight::semibold);
        const QFontMetricsF fm(f);
        p.setFont(f);
        qreal x = 0;
        for (int i = 0; i < kSeries.size(); ++i) {
            // Centres the swatch vertically: in a 20 px row its top is at 4.
            const QRectF sw(x, (height() - 12) / 2.0, 12, 12);
            p.setPen(Qt::NoPen);
            p.setBrush(colors[i]);
            p.drawPath(TnPaint::rounded(sw, 3));
            // Each name starts 5 after its swatch, and the next swatch starts 14 after the name.
            x += 12 + tnLen(5);
            p.setPen(t.text);
            const qreal w = fm.horizontalAdvance(kSeries[i]);
            p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, kSeries[i]);
            x += w + tnLen(14);
        }
    }
};

// The place of the plot under the legend: one tile, made when it comes into view (see LazyTiles).
class HubPlotArea : public LazyTiles {
public:
    explicit HubPlotArea(HubChart* chart) : LazyTiles(chart), chart_(chart)
    {
        // A single tile; an appearance change relays it out so its height follows tnPx(200) again.
        setCount(1);
        tnOnAppearance(this, [this] { relayout(); });
    }

protected:
    QWidget* makeTile() override
    {
        // Makes the plot if it is not made yet and hands its view to the area as the tile; fill
        // then gives it rows only when they changed since the last applyRows.
        chart_->makePlot();
        return chart_->plot_->view;
    }
    void fill(QWidget*, qsizetype) override
    {
        if (chart_->stale_)
            chart_->applyRows();
    }
    int tileHeight() const override { return tnPx(200); }
    int gap() const override { return 0; }
    int columnsFor(int) const override { return 1; }
    int minimumTileWidth() const override { return 0; }

private:
    HubChart* chart_;
};

HubChart::HubChart(QWidget* parent)
    : QWidget(parent), area_(nullptr), legend_(new HubLegend(this)), note_(tnPlain(new QLabel(this)))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(legend_);
    area_ = new HubPlotArea(this);
    lay->addWidget(area_);
    note_->setWordWrap(true);
    note_->hide();
    lay->addWidget(note_);
    setAccessibleName(QStringLiteral("Contract, billed and cost by project"));
    // After an appearance change the spacing, the fit of the names, the legend's size and all
    // colours and fonts are worked out again.
    tnOnAppearance(this, [this, lay] {
        lay->setSpacing(tnPx(8));
        fitNames();
        legend_->updateGeometry();
        applyLook();
    });
}

HubChart::~HubChart() = default;

HubChart::Plot& HubChart::plot() const
{
    // A const accessor still has to make the plot and apply pending rows, so the chart's objects
    // it returns always reflect the latest setRows.
    auto* self = const_cast<HubChart*>(this);
    self->makePlot();
    if (stale_)
        self->applyRows();
    return *plot_;
}

void HubChart::makePlot()
{
    if (plot_)
        return;
    // Returns early above, so a plot is made at most once; the sets go to the series, and the
    // series and axes to the chart.
    plot_ = std::make_unique<Plot>();
    Plot& p = *plot_;
    p.chart = new QChart;
    p.series = new QBarSeries;
    p.contract = new QBarSet(kSeries[0]);
    p.billed = new QBarSet(kSeries[1]);
    p.cost = new QBarSet(kSeries[2]);
    p.xAxis = new QBarCategoryAxis;
    p.yAxis = new QCategoryAxis;
    p.series->append({p.contract, p.billed, p.cost});
    p.chart->addSeries(p.series);
    p.chart->addAxis(p.xAxis, Qt::AlignBottom);
    p.chart->addAxis(p.yAxis, Qt::AlignLeft);
    p.series->attachAxis(p.xAxis);
    p.series->attachAxis(p.yAxis);
    p.chart->legend()->hide();
    p.chart->setAnimationOptions(QChart::NoAnimation);
    p.chart->setBackgroundVisible(false);
    p.chart->setPlotAreaBackgroundVisible(false);
    p.chart->setBackgroundRoundness(0);
    p.xAxis->setGridLineVisible(false);
    p.xAxis->setLineVisible(false);
    p.yAxis->setLineVisible(false);
    // Each value-axis label sits on its tick value, not between two boundaries.
    p.yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);

    // The area owns the view as its tile; the view owns the chart.
    p.view = new QChartView(p.chart, area_);
    p.view->setRenderHint(QPainter::Antialiasing);
    p.view->setFrameShape(QFrame::NoFrame);
    p.view->setBackgroundBrush(Qt::NoBrush);
    p.view->setStyleSheet(QStringLiteral("background: transparent"));
    p.view->viewport()->setAutoFillBackground(false);
    p.view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A picture with nothing to do from the keyboard, named as its caption reads.
    p.view->setFocusPolicy(Qt::NoFocus);
    p.view->hide();
    // Marked stale so rows given by setRows before the plot existed are applied when it is first
    // filled or asked for.
    stale_ = true;
    applyLook();
}

void HubChart::applyLook()
{
    legend_->update();
    note_->setFont(tnFont(11, TnWeight::regular));
    QPalette notePalette = note_->palette();
    notePalette.setColor(QPalette::WindowText, tnTheme().dim);
    note_->setPalette(notePalette);
    // Without a plot only the legend and note are restyled; makePlot calls this again once the
    // plot exists.
    if (!plot_)
        return;
    const Plot& p = *plot_;
    const TnTheme& t = tnTheme();
    const QList<QColor> colors = seriesColors(t);
    const QList<QBarSet*> all{p.contract, p.billed, p.cost};
    for (int i = 0; i < all.size(); ++i) {
        all[i]->setColor(colors[i]);
        all[i]->setBorderColor(Qt::transparent);
    }
    const QFont labels = tnFont(10, TnWeight::medium);
    for (QAbstractAxis* a : {static_cast<QAbstractAxis*>(p.xAxis), static_cast<QAbstractAxis*>(p.yAxis)}) {
        a->setLabelsColor(t.dim);
        a->setLabelsFont(labels);
    }
    QColor grid = t.metalMid;
    grid.setAlphaF(0.3);
    p.yAxis->setGridLineColor(grid);
    // A lone project gets wide side margins (40) to go with its narrow bars; more projects get 8.
    const qreal pad = tnLen(rowCount_ == 1 ? 40 : 8);
    p.chart->setMargins(QMargins(int(pad), tnPx(4), int(pad), tnPx(2)));
}

bool HubChart::namesShown() const { return plot().xAxis->isVisible(); }

void HubChart::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitNames();
}

void HubChart::fitNames()
{
    if (!plot_)
        return;
    // The plot spans the chart's width.
    const qsizetype n = plot_->xAxis->count();
    // Example: 50 categories need 50 × tnLen(24) of width; at tnLen(24) = 24 a width of 1000 is
    // under 1200, so the names are hidden. With no categories the axis stays visible.
    const bool fit = n == 0 || width() >= n * tnLen(kLeastNameWidth);
    if (plot_->xAxis->isVisible() != fit)
        plot_->xAxis->setVisible(fit);
}

bool HubChart::leftOut(const ProjectRow& row)
{
    // A project is left out when any one of its three amounts is beyond the range, not only when
    // all are.
    return Cents::beyond(row.f.contract.revised) || Cents::beyond(row.f.billed) || Cents::beyond(row.f.cost);
}

QString HubChart::leftOutNote(const QList<ProjectRow>& rows)
{
    // The first five left-out projects are quoted by name, each made one line of at most 60
    // characters; every further one only adds to the count.
    constexpr qsizetype named = 5;  // names given; the rest counted
    QStringList names;
    qsizetype more = 0;
    for (const ProjectRow& r : rows) {
        if (!leftOut(r))
            continue;
        if (names.size() < named)
            names << QLatin1Char('"') + tnOneLine(r.p.s(QStringLiteral("name")), 60) + QLatin1Char('"');
        else
            ++more;
    }
    if (names.isEmpty())
        return {};
    // With a single name, `more` is always 0, since it only grows once five names are taken.
    if (names.size() == 1)
        return names[0] +
               QStringLiteral(" is not drawn: an amount of it reads \"Too large\", more than a bar can show.");
    // Example: seven projects left out give five names followed by the count of the other two.
    if (more > 0)
        names << Fmt::count(more, QStringLiteral("more project"));
    return Fmt::listed(names) +
           QStringLiteral(" are not drawn: an amount of each reads \"Too large\", more than a bar can show.");
}

QString HubChart::note() const { return note_->isHidden() ? QString() : note_->text(); }

HubChart::Values HubChart::valuesOf(const QList<ProjectRow>& rows)
{
    Values v;
    for (const ProjectRow& r : rows) {
        // Left-out rows add nothing, not even a category, so the bars and the x axis only hold
        // projects that can be drawn.
        if (leftOut(r))
            continue;
        // The axis measures every name it is given, over and over: a name of megabytes is shown by its
        // leading part (names that agree that far share a category, as equal names do).
        const QString name = tnShortened(r.p.s(QStringLiteral("name")), categoryChars);
        qsizetype at = v.categories.indexOf(name);
        if (at < 0) {
            at = v.categories.size();
            v.categories.append(name);
            v.contract.append(0);
            v.billed.append(0);
            v.cost.append(0);
        }
        // Cents become dollars: 123456 becomes 1234.56, summed into the category's bar.
        v.contract[at] += double(r.f.contract.revised) / 100.0;
        v.billed[at] += double(r.f.billed) / 100.0;
        v.cost[at] += double(r.f.cost) / 100.0;
    }
    return v;
}

const QStringList& HubChart::spoken() const
{
    // Worked out once per setRows, which sets spokenStale_; later calls return the same list.
    if (!spokenStale_)
        return spoken_;
    spokenStale_ = false;
    spoken_.clear();
    // Grouped as the bars are: projects of one name share a category and their sums.
    QStringList names;
    QList<std::array<Cents::Sum, 3>> sums;
    // Unlike valuesOf, every row is counted here, left-out ones included, and sums are kept in
    // Cents::Sum so Money::fmt gives each total as it reads elsewhere.
    for (const ProjectRow& r : rows_) {
        const QString name = tnShortened(r.p.s(QStringLiteral("name")), categoryChars);
        qsizetype at = names.indexOf(name);
        if (at < 0) {
            at = names.size();
            names.append(name);
            sums.append(std::array<Cents::Sum, 3>{});
        }
        const qint64 add[3] = {r.f.contract.revised, r.f.billed, r.f.cost};
        for (int k = 0; k < 3; ++k)
            sums[at][k] += add[k];
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        spoken_ << tnOneLine(names[i]) + QStringLiteral(": contract ") + Money::fmt(sums[i][0].value()) +
                       QStringLiteral(", billed ") + Money::fmt(sums[i][1].value()) + QStringLiteral(", cost ") +
                       Money::fmt(sums[i][2].value());
    return spoken_;
}

HubChart::Ticks HubChart::ticksFor(double min, double max)
{
    Ticks t;
    // The range always takes in zero; a non-finite end counts as zero.
    min = std::isfinite(min) ? std::min(min, 0.0) : 0.0;
    max = std::isfinite(max) ? std::max(max, 0.0) : 0.0;
    // A span under five dollars is widened to five, so the step below is never worked out from a
    // tiny or zero span.
    if (max - min < 5)
        max = min + 5;
    // About five steps of 1, 2 or 5 times a power of ten, never below one dollar; a larger step
    // when two marks would read alike ("$2K" for 1,500 and 2,000).
    const double raw = (max - min) / 5;
    // Example: min 0 and max 12,345 give raw 2469 and mag 1000; 1000 and 2000 are below raw, so
    // the step is 5000, bottom 0, top 15,000, ticks 0, 5K, 10K, 15K.
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double factors[] = {1, 2, 5};
    int k = 0;
    // Picks the smallest of 1, 2 and 5 times mag that is not below raw, moving to the next power
    // of ten after 5.
    while (factors[k] * mag < raw) {
        if (++k == 3) {
            k = 0;
            mag *= 10;
        }
    }
    for (;;) {
        t.step = std::max(1.0, factors[k] * mag);
        t.bottom = std::floor(min / t.step) * t.step;
        t.top = std::ceil(max / t.step) * t.step;
        t.values.clear();
        t.labels.clear();
        bool unique = true;
        // Rounded so floating error in the division cannot drop or add a tick.
        const int n = int(std::llround((t.top - t.bottom) / t.step));
        for (int i = 0; i <= n && unique; ++i) {
            const double v = t.bottom + i * t.step;
            // A value within half a step of zero is labelled as zero, so rounding leftovers near
            // zero read as zero.
            const QString label = Fmt::shortDollars(std::fabs(v) < t.step / 2 ? 0.0 : v);
            unique = !t.labels.contains(label);
            t.values.append(v);
            t.labels.append(label);
        }
        if (unique)
            return t;
        // A repeated label makes the loop try the next larger step and build the ticks again.
        if (++k == 3) {
            k = 0;
            mag *= 10;
        }
    }
}

void HubChart::setRows(const QList<ProjectRow>& rows)
{
    rows_ = rows;
    stale_ = true;
    spokenStale_ = true;
    // The note is set and shown only when some project is left out, and the same text becomes the
    // chart's accessible description; each is written only when it changed.
    const QString why = leftOutNote(rows_);
    if (note_->text() != why)
        note_->setText(why);
    note_->setVisible(!why.isEmpty());
    if (accessibleDescription() != why)
        setAccessibleDescription(why);
    // Given to the plot at once when it is made; else when it is.
    if (plot_)
        applyRows();
}

void HubChart::applyRows()
{
    // Cleared first, so fill and plot() do not apply the same rows again.
    stale_ = false;
    Plot& p = *plot_;
    const Values v = valuesOf(rows_);
    // The axis reads its labels as mark-up: names go in escaped, so "<Barn>" shows as typed.
    QStringList names;
    for (const QString& name : v.categories)
        names.append(tnPlainMarkup(name));
    // Escaped names are compared with the axis's current categories, so the axis is rebuilt only
    // when the names or their order changed.
    if (p.xAxis->categories() != names) {
        // Hidden first: the axis measures every name it shows as it takes it (it has neither line
        // nor grid, so hidden it only leaves out the names).
        p.xAxis->setVisible(false);
        p.xAxis->clear();
        p.xAxis->append(names);
        // Shows the names again when the width allows for the new count.
        fitNames();
    }
    fill(p.contract, v.contract);
    fill(p.billed, v.billed);
    fill(p.cost, v.cost);

    // Starting from zero keeps zero inside the range ticksFor is given, even when every bar is
    // positive.
    double lo = 0, hi = 0;
    for (const QList<double>* l : {&v.contract, &v.billed, &v.cost})
        for (double d : *l) {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    const Ticks t = ticksFor(lo, hi);
    // The value axis is rebuilt only when its labels or range differ; its old labels are removed
    // by name before the new ticks go in.
    if (p.yAxis->categoriesLabels() != t.labels || p.yAxis->min() != t.bottom || p.yAxis->max() != t.top) {
        for (const QString& l : p.yAxis->categoriesLabels())
            p.yAxis->remove(l);
        p.yAxis->setStartValue(t.bottom);
        for (qsizetype i = 0; i < t.values.size(); ++i)
            p.yAxis->append(t.labels[i], t.values[i]);
        p.yAxis->setRange(t.bottom, t.top);
    }
    // The rows drawn: those left out take no room.
    const int count =
        int(std::count_if(rows_.cbegin(), rows_.cend(), [](const ProjectRow& r) { return !leftOut(r); }));
    // A single drawn project gets narrower bars (0.35 of the category) than several (0.8).
    p.series->setBarWidth(count == 1 ? 0.35 : 0.8);
    // The margins set in applyLook depend on whether exactly one row is drawn, so rowCount_ is
    // updated before applyLook reads it, and applyLook runs only when that changes.
    if ((count == 1) != (rowCount_ == 1)) {
        rowCount_ = count;
        applyLook();
    }
    rowCount_ = count;
}
