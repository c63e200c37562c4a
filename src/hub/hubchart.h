#pragma once
// The hub's grouped bar chart of contract, billed and cost per project, with its own legend row
// above the plot. One bar series of three sets, updated in place on every refresh.
#include "hub/hubdata.h"
#include <QList>
#include <QStringList>
#include <QWidget>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QChart;
class QChartView;

class HubChart : public QWidget {
    Q_OBJECT
public:
    explicit HubChart(QWidget* parent = nullptr);
    void setRows(const QList<ProjectRow>& rows);

    // What the chart shows (tests): categories in row order (same names share one) and per set
    // the dollars of each category.
    struct Values {
        QStringList categories;
        QList<double> contract, billed, cost;
    };
    static Values valuesOf(const QList<ProjectRow>& rows);
    // The value axis marks: ticks at a 1-2-5 step from a bottom at or below min (and 0) to a top at
    // or above max, with unique labels.
    struct Ticks {
        double bottom = 0, top = 0, step = 1;
        QList<double> values;
        QStringList labels;
    };
    static Ticks ticksFor(double min, double max);

    QBarSeries* series() const { return series_; }
    QBarCategoryAxis* categoryAxis() const { return xAxis_; }
    QCategoryAxis* valueAxis() const { return yAxis_; }
    QList<QBarSet*> sets() const { return {contract_, billed_, cost_}; }

    // True when the project names stand under the bars: each category is wide enough for a few
    // letters. With hundreds of projects they would be cut to nothing, one measured text at a time.
    bool namesShown() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyLook();
    void fitNames();
    QChart* chart_;
    QChartView* view_;
    QBarSeries* series_;
    QBarSet *contract_, *billed_, *cost_;
    QBarCategoryAxis* xAxis_;
    QCategoryAxis* yAxis_;
    class HubLegend* legend_;
    int rowCount_ = 0;
};
