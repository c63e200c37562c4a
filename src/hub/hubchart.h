#pragma once
// The hub's grouped bar chart of contract, billed and cost per project, with its own legend row
// above the plot. One bar series of three sets, updated in place on every refresh.
#include "hub/hubdata.h"
#include "kit/tnaccess.h"
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;

// A screen reader meets a chart named as its caption reads, with one item per project giving its
// three amounts.
class HubChart : public QWidget, public TnAccessible {
    Q_OBJECT
public:
    explicit HubChart(QWidget* parent = nullptr);
    ~HubChart() override;
    void setRows(const QList<ProjectRow>& rows);

    // What the chart shows (tests): categories in row order (same names share one; a long name is
    // shortened) and per set
    // the dollars of each category.
    struct Values {
        QStringList categories;
        QList<double> contract, billed, cost;
    };
    static Values valuesOf(const QList<ProjectRow>& rows);
    // Whether a project's bars are left out: an amount of its own is beyond the range (it reads
    // "Too large"), which no bar or axis mark can show.
    static bool leftOut(const ProjectRow& row);
    // Why bars are missing, naming the projects left out ("" when none is): shown under the plot
    // and given as the chart's description.
    static QString leftOutNote(const QList<ProjectRow>& rows);
    QString note() const;
    // The value axis marks: ticks at a 1-2-5 step from a bottom at or below min (and 0) to a top at
    // or above max, with unique labels.
    struct Ticks {
        double bottom = 0, top = 0, step = 1;
        QList<double> values;
        QStringList labels;
    };
    static Ticks ticksFor(double min, double max);

    // The chart library's objects; asking for one makes the plot when it is not made yet.
    QBarSeries* series() const { return plot().series; }
    QBarCategoryAxis* categoryAxis() const { return plot().xAxis; }
    QCategoryAxis* valueAxis() const { return plot().yAxis; }
    QList<QBarSet*> sets() const { return {plot().contract, plot().billed, plot().cost}; }
    // True once the plot is made: when it first came near the view, or was asked for.
    bool plotMade() const { return plot_ != nullptr; }

    // True when the project names stand under the bars: each category is wide enough for a few
    // letters. With hundreds of projects they would be cut to nothing, one measured text at a time.
    bool namesShown() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Chart; }
    int accessibleItemCount() const override { return int(spoken().size()); }
    QString accessibleItemName(int i) const override { return spoken().value(i); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class HubPlotArea;
    // The projects as a screen reader reads them, made when first asked after the rows changed.
    const QStringList& spoken() const;
    mutable QStringList spoken_;
    mutable bool spokenStale_ = true;
    // The plot: made when it first comes into view (below hundreds of project cards it seldom
    // does), since the chart library makes, lays out and keeps an item per bar.
    struct Plot {
        QChartView* view = nullptr;
        QChart* chart = nullptr;
        QBarSeries* series = nullptr;
        QBarSet *contract = nullptr, *billed = nullptr, *cost = nullptr;
        QBarCategoryAxis* xAxis = nullptr;
        QCategoryAxis* yAxis = nullptr;
    };
    // The plot, made and given the rows if it is not up to date.
    Plot& plot() const;
    void makePlot();
    void applyRows();
    void applyLook();
    void fitNames();
    class HubPlotArea* area_;
    class HubLegend* legend_;
    class QLabel* note_;
    std::unique_ptr<Plot> plot_;
    QList<ProjectRow> rows_;
    bool stale_ = true;  // rows_ not yet in the plot
    int rowCount_ = 0;
};
