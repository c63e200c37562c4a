#include "hub/hubchart.h"
#include "kit/tnplain.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "store/fmt.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The least width of a category whose name is shown under it (x zoom).
constexpr qreal kLeastNameWidth = 24;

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
            const QRectF sw(x, (height() - 12) / 2.0, 12, 12);
            p.setPen(Qt::NoPen);
            p.setBrush(colors[i]);
            p.drawPath(TnPaint::rounded(sw, 3));
            x += 12 + tnLen(5);
            p.setPen(t.text);
            const qreal w = fm.horizontalAdvance(kSeries[i]);
            p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, kSeries[i]);
            x += w + tnLen(14);
        }
    }
};

HubChart::HubChart(QWidget* parent)
    : QWidget(parent),
      chart_(new QChart),
      series_(new QBarSeries),
      contract_(new QBarSet(kSeries[0])),
      billed_(new QBarSet(kSeries[1])),
      cost_(new QBarSet(kSeries[2])),
      xAxis_(new QBarCategoryAxis),
      yAxis_(new QCategoryAxis),
      legend_(new HubLegend(this))
{
    series_->append({contract_, billed_, cost_});
    chart_->addSeries(series_);
    chart_->addAxis(xAxis_, Qt::AlignBottom);
    chart_->addAxis(yAxis_, Qt::AlignLeft);
    series_->attachAxis(xAxis_);
    series_->attachAxis(yAxis_);
    chart_->legend()->hide();
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setBackgroundVisible(false);
    chart_->setPlotAreaBackgroundVisible(false);
    chart_->setBackgroundRoundness(0);
    xAxis_->setGridLineVisible(false);
    xAxis_->setLineVisible(false);
    yAxis_->setLineVisible(false);
    yAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);

    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setBackgroundBrush(Qt::NoBrush);
    view_->setStyleSheet(QStringLiteral("background: transparent"));
    view_->viewport()->setAutoFillBackground(false);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A picture with nothing to do from the keyboard, named as its caption reads.
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setAccessibleName(QStringLiteral("Contract, billed and cost by project"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(legend_);
    lay->addWidget(view_);
    tnOnAppearance(this, [this, lay] {
        lay->setSpacing(tnPx(8));
        view_->setFixedHeight(tnPx(200));
        fitNames();
        legend_->updateGeometry();
        applyLook();
    });
}

void HubChart::applyLook()
{
    const TnTheme& t = tnTheme();
    const QList<QColor> colors = seriesColors(t);
    const QList<QBarSet*> all = sets();
    for (int i = 0; i < all.size(); ++i) {
        all[i]->setColor(colors[i]);
        all[i]->setBorderColor(Qt::transparent);
    }
    const QFont labels = tnFont(10, TnWeight::medium);
    for (QAbstractAxis* a : {static_cast<QAbstractAxis*>(xAxis_), static_cast<QAbstractAxis*>(yAxis_)}) {
        a->setLabelsColor(t.dim);
        a->setLabelsFont(labels);
    }
    QColor grid = t.metalMid;
    grid.setAlphaF(0.3);
    yAxis_->setGridLineColor(grid);
    const qreal pad = tnLen(rowCount_ == 1 ? 40 : 8);
    chart_->setMargins(QMargins(int(pad), tnPx(4), int(pad), tnPx(2)));
    legend_->update();
}

bool HubChart::namesShown() const { return xAxis_->isVisible(); }

void HubChart::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitNames();
}

void HubChart::fitNames()
{
    const qsizetype n = xAxis_->count();
    const bool fit = n == 0 || view_->width() >= n * tnLen(kLeastNameWidth);
    if (xAxis_->isVisible() != fit)
        xAxis_->setVisible(fit);
}

HubChart::Values HubChart::valuesOf(const QList<ProjectRow>& rows)
{
    Values v;
    for (const ProjectRow& r : rows) {
        const QString name = r.p.s(QStringLiteral("name"));
        qsizetype at = v.categories.indexOf(name);
        if (at < 0) {
            at = v.categories.size();
            v.categories.append(name);
            v.contract.append(0);
            v.billed.append(0);
            v.cost.append(0);
        }
        v.contract[at] += double(r.f.contract.revised) / 100.0;
        v.billed[at] += double(r.f.billed) / 100.0;
        v.cost[at] += double(r.f.cost) / 100.0;
    }
    return v;
}

HubChart::Ticks HubChart::ticksFor(double min, double max)
{
    Ticks t;
    min = std::isfinite(min) ? std::min(min, 0.0) : 0.0;
    max = std::isfinite(max) ? std::max(max, 0.0) : 0.0;
    if (max - min < 5)
        max = min + 5;
    // About five steps of 1, 2 or 5 times a power of ten, never below one dollar; a larger step
    // when two marks would read alike ("$2K" for 1,500 and 2,000).
    const double raw = (max - min) / 5;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double factors[] = {1, 2, 5};
    int k = 0;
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
        const int n = int(std::llround((t.top - t.bottom) / t.step));
        for (int i = 0; i <= n && unique; ++i) {
            const double v = t.bottom + i * t.step;
            const QString label = Fmt::shortDollars(std::fabs(v) < t.step / 2 ? 0.0 : v);
            unique = !t.labels.contains(label);
            t.values.append(v);
            t.labels.append(label);
        }
        if (unique)
            return t;
        if (++k == 3) {
            k = 0;
            mag *= 10;
        }
    }
}

void HubChart::setRows(const QList<ProjectRow>& rows)
{
    const Values v = valuesOf(rows);
    // The axis reads its labels as mark-up: names go in escaped, so "<Barn>" shows as typed.
    QStringList names;
    for (const QString& name : v.categories)
        names.append(tnPlainMarkup(name));
    if (xAxis_->categories() != names) {
        // Hidden first: the axis measures every name it shows as it takes it (it has neither line
        // nor grid, so hidden it only leaves out the names).
        xAxis_->setVisible(false);
        xAxis_->clear();
        xAxis_->append(names);
        fitNames();
    }
    fill(contract_, v.contract);
    fill(billed_, v.billed);
    fill(cost_, v.cost);

    double lo = 0, hi = 0;
    for (const QList<double>* l : {&v.contract, &v.billed, &v.cost})
        for (double d : *l) {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    const Ticks t = ticksFor(lo, hi);
    if (yAxis_->categoriesLabels() != t.labels || yAxis_->min() != t.bottom || yAxis_->max() != t.top) {
        for (const QString& l : yAxis_->categoriesLabels())
            yAxis_->remove(l);
        yAxis_->setStartValue(t.bottom);
        for (qsizetype i = 0; i < t.values.size(); ++i)
            yAxis_->append(t.labels[i], t.values[i]);
        yAxis_->setRange(t.bottom, t.top);
    }
    const int count = int(rows.size());
    series_->setBarWidth(count == 1 ? 0.35 : 0.8);
    if ((count == 1) != (rowCount_ == 1)) {
        rowCount_ = count;
        applyLook();
    }
    rowCount_ = count;
}
