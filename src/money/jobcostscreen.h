#pragma once
// The job-cost screen: each cost code's budget against committed cost (issued purchase orders)
// and actual cost (costs, labour and equipment hours) with a spent bar; four key figures; PDF and
// print of the "Job Cost Report — Budget vs Actual".
//
//   JobCostScreen(parent)  the screen of the module "jobcost"; the picker while no project is chosen.
// Figures come from DB::jobCost once per refresh; rows are keyed by cost-code id and update in place.
#include "money/keyedrows.h"
#include "money/projectscreen.h"
#include "store/calc.h"
#include <QHash>
#include <QStringList>

class KPITile;
class ScreenTitle;
class Printable;
class QVBoxLayout;
class JobCostRowView;

class JobCostScreen : public ProjectScreen {
    Q_OBJECT
public:
    explicit JobCostScreen(QWidget* parent = nullptr);

    // The report of a project, figures computed afresh.
    static QString reportHTML(const Rec& project);

    QList<KPITile*> tiles() const { return tiles_; }
    const QStringList& rowOrder() const { return rows_.order(); }
    JobCostRowView* row(const QString& codeId) const { return rows_.value(codeId); }

protected:
    QWidget* makeContent(const Rec& project) override;
    void updateContent(const Rec& project) override;

private:
    ScreenTitle* title_ = nullptr;
    QWidget* print_ = nullptr;
    Printable* printable_ = nullptr;
    QList<KPITile*> tiles_;
    QVBoxLayout* list_ = nullptr;
    KeyedRows<JobCostRowView> rows_;
    class GridHead* head_ = nullptr;
};

// One cost-code row: name, spent bar, budget, committed, actual, variance.
class JobCostRowView : public QWidget {
    Q_OBJECT
public:
    explicit JobCostRowView(QWidget* parent = nullptr);
    void set(const QString& codeId, const Calc::CostRow& r);
    QStringList texts() const;  // name, bar label, four money texts
    // The figure cells of the six columns (none for the name and the bar).
    QList<class TnFitCell*> figures() const;
    class GlowBar* bar() const { return bar_; }
    class MoneyCell* varianceCell() const { return variance_; }

private:
    class FigureRow* row_;
    class TextCell* name_;
    class GlowBar* bar_;
    class MoneyCell* budget_;
    class MoneyCell* committed_;
    class MoneyCell* actual_;
    class MoneyCell* variance_;
};
