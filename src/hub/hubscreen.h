#pragma once
// The Command Hub: key money figures, a card per project, the bar chart, the alerts, the latest
// daily logs and three counters, for the current company or the one project of the filter. It
// writes no record; clicks go through the navigation state. Refreshes in place, coalesced, after
// any change of what it reads.
#include "hub/hubdata.h"
#include "hub/lazytiles.h"
#include "kit/tnrefresh.h"
#include "output/printcenter.h"
#include "store/modules.h"
#include <QAbstractButton>
#include <QList>
#include <QWidget>

class Counter;
class HubChart;
class KPITile;
class QLabel;
class ScreenTitle;
class TnPanel;
class CardGrid;
class HubRow;

class HubScreen : public QWidget {
    Q_OBJECT
public:
    explicit HubScreen(const ModuleDef& m, QWidget* parent = nullptr);

    // The Dashboard Summary of the filter's scope at this moment (print button and File > Print).
    static PrintSource printSource();
    // "Company · scope · date".
    static QString subtitle(const HubData& h, const DB& db = DB::shared());

    static constexpr int alertRows = 14;

    // What is on display (tests).
    const HubData& data() const { return data_; }
    CardGrid* grid() const { return grid_; }
    HubChart* chart() const { return chart_; }
    QWidget* chartPanel() const;
    QWidget* keyFigures() const { return kpiRow_; }
    QList<KPITile*> tiles() const { return tiles_; }
    QList<HubRow*> alertRowWidgets() const { return alertRows_; }
    QList<HubRow*> pulseRowWidgets() const { return pulseRows_; }
    QLabel* alertCount() const { return alertCount_; }
    QList<Counter*> counters() const { return counters_; }
    ScreenTitle* title() const { return title_; }
    int refreshes() const { return refreshes_; }
    // Runs a pending refresh now (tests).
    void flush() { refresh_.flush(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void refresh();
    void schedule();
    void openAlert(int index);
    void openLog(int index);

    ModuleDef m_;
    HubData data_;
    ScreenTitle* title_ = nullptr;
    QWidget* kpiRow_ = nullptr;
    QList<KPITile*> tiles_;
    CardGrid* grid_ = nullptr;
    TnPanel* chartPanel_ = nullptr;
    HubChart* chart_ = nullptr;
    QLabel* alertCount_ = nullptr;
    QWidget* allClear_ = nullptr;
    QList<HubRow*> alertRows_;
    QLabel* noLogs_ = nullptr;
    QList<HubRow*> pulseRows_;
    QList<Counter*> counters_;
    int refreshes_ = 0;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};

// The adaptive grid of project cards: as many columns of at least 300 (x zoom) as fit, 12 apart.
// Only the cards in view are made (see LazyTiles).
class CardGrid : public LazyTiles {
    Q_OBJECT
public:
    explicit CardGrid(QWidget* parent = nullptr);
    void setRows(const QList<ProjectRow>& rows, bool money);
    // The cards made, in row order: those in view (and one with the keyboard focus).
    QList<class ProjectCard*> cards() const;
    // Columns of cards at least 300 x zoom wide, or `least` pixels when that is more.
    static int columnsFor(int width, qreal zoom, int least = 0);

signals:
    void opened(const QString& projectId);

protected:
    QWidget* makeTile() override;
    void fill(QWidget* tile, qsizetype index) override;
    int tileHeight() const override;
    int gap() const override;
    int columnsFor(int width) const override;
    int minimumTileWidth() const override;

private:
    void measure();
    QList<ProjectRow> rows_;
    bool money_ = true;
    int least_ = 0;  // the least width of a card showing every row's amounts whole
};

// A row without chrome whose whole area is clickable: the alert rows and the field-pulse rows.
class HubRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit HubRow(bool pulse, QWidget* parent = nullptr);
    // An alert row: symbol in its colour and the wrapped text.
    void setAlert(const QString& symbol, const QColor& color, const QString& text);
    // A field-pulse row: the date, the project and the log's summary line (two lines at most).
    void setLog(const QString& date, const QString& project, const QString& summary);
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLook();
    // Shows the summary in at most two lines of the body's width, the second ending in "…" when
    // the summary is longer; the whole summary is then the tooltip.
    void clampSummary();
    bool pulse_;
    QString summary_;
    QString symbol_;
    QColor color_;
    QLabel* icon_ = nullptr;
    QLabel* first_ = nullptr;
    QLabel* second_ = nullptr;
    QLabel* body_ = nullptr;
};
