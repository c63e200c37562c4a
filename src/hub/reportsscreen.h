#pragma once
// The Reports screen: the work-in-progress report of every project of the current company on
// screen, saved as PDF, printed, exported as CSV; and the project report of any one project,
// saved or printed. Reads only; refreshes in place, coalesced, after a change of the figures.
#include "hub/hubdata.h"
#include "hub/lazytiles.h"
#include "kit/tnaccess.h"
#include "kit/tnrefresh.h"
#include "store/modules.h"
#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QToolButton;
class QVBoxLayout;
class WipList;
class WipRow;
struct PrintSource;

class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(const ModuleDef& m, QWidget* parent = nullptr);

    // Every project of the current company (every status, list order) with its figures.
    static QList<ProjectRow> rows(const DB& db = DB::shared());
    // The nine cells of one WIP row, as the PDF, the printout and the CSV file show them.
    static QStringList line(const ProjectRow& r);
    static const QStringList& wipHeaders();
    // The WIP page, built from the records at this moment (or from those rows): the same page is
    // printed and saved as PDF, with its "Printed" line.
    static QString wipHTML();
    static QString wipHTML(const QList<ProjectRow>& rows);
    // Nine columns of amounts do not fit across a portrait page: the WIP page is printed and saved
    // sideways by every road.
    static constexpr bool wipLandscape = true;
    // What Print and File > Print print: the WIP page, sideways.
    static PrintSource wipSource();
    // The CSV file's rows: the headers, then one line per project.
    static QList<QStringList> wipCSVRows(const QList<ProjectRow>& rows);
    // The report of one project: key figures, change orders, open RFIs, open punch items.
    static QString projectReport(const Rec& p, const DB& db = DB::shared());
    // A project name as a menu item's text: shown as typed ("&" doubled, so it is no mnemonic).
    static QString menuText(const QString& name);

    // What is on display (tests): every row, and the row widgets made for those in view.
    const QList<ProjectRow>& shownRows() const { return rows_; }
    QList<WipRow*> rowWidgets() const;
    // The two project-report menus, with their items (made when a menu opens).
    QMenu* reportsMenu()
    {
        fillMenus();
        return saveMenu_;
    }
    QMenu* printMenu()
    {
        fillMenus();
        return printMenu_;
    }
    class GridHead* head() const { return head_; }
    void flush() { refresh_.flush(); }
    void saveWipPDF();
    void saveWipCSV();
    void saveProjectReport(const QString& projectId);
    void printProjectReport(const QString& projectId);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    void schedule();
    void fitColumns();
    void fitTableWidth();
    void fillMenus();
    ModuleDef m_;
    QList<ProjectRow> rows_;
    WipList* list_ = nullptr;
    QWidget* table_ = nullptr;
    QHBoxLayout* headBox_ = nullptr;
    class GridHead* head_ = nullptr;
    QMenu* saveMenu_ = nullptr;
    QMenu* printMenu_ = nullptr;
    bool menusStale_ = true;  // the menus' items are not those of rows_
    TnCoalescer refresh_{this, [this] { refresh(); }};
};

// The rows of the on-screen WIP grid, made only for the projects in view.
// A screen reader meets a table with a row per project, each read as its cells with their
// headings, whether its tile is made or not.
class WipList : public LazyTiles, public TnAccessible {
    Q_OBJECT
public:
    explicit WipList(QWidget* parent = nullptr);
    void setRows(const QList<ProjectRow>* rows);
    QList<WipRow*> rows() const;
    // The widest status pill of all rows, made or not.
    int widestStatus() const;
    // The widths of the columns, in pixels, that every row's cells take (made or not).
    void setColumnWidths(const QList<int>& px);

    QAccessible::Role accessibleRole() const override { return QAccessible::Table; }
    int accessibleItemCount() const override { return rows_ ? int(rows_->size()) : 0; }
    QString accessibleItemName(int i) const override;
    QRect accessibleItemRect(int i) const override { return tileRect(i); }
    QAccessible::Role accessibleItemRole() const override { return QAccessible::Row; }

protected:
    QWidget* makeTile() override;
    void fill(QWidget* tile, qsizetype index) override;
    int tileHeight() const override;
    int gap() const override;
    int columnsFor(int) const override { return 1; }
    int minimumTileWidth() const override { return 0; }

private:
    const QList<ProjectRow>* rows_ = nullptr;
    QList<int> widths_;
    // Never shown: measures a row's height and a status pill's width.
    WipRow* probe_;
};

// One row of the on-screen WIP grid.
class WipRow : public QWidget {
    Q_OBJECT
public:
    explicit WipRow(QWidget* parent = nullptr);
    void set(const ProjectRow& r);
    QString nameText() const { return name_; }
    QString percentText() const { return pct_; }
    int statusWidth() const;
    // The width of the status pill of `status`.
    int statusWidthFor(const QString& status) const;
    class MoneyCell* margin() const { return cells_.last(); }
    // The figure cells of the nine columns (none for the project and its status).
    QList<class TnFitCell*> figures() const;
    // Every figure column as wide as the widest of its figures in all these rows needs, in pixels
    // (0 for the project and its status).
    static QList<int> neededWidths(const QList<ProjectRow>& rows);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyLook();
    QString name_, pct_;
    class StatusPill* status_;
    class QLabel* nameLabel_;
    class TnFigureLabel* pctLabel_;
    QList<class MoneyCell*> cells_;
};
