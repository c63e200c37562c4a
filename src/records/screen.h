#pragma once
// The working screen of every catalogue module without a screen of its own: the module heading
// with search, "New" and print, the list of records in a well, and the editor of the selected one.
#include "kit/tnrefresh.h"
#include "records/listlogic.h"
#include "store/db.h"
#include "store/modules.h"
#include "store/rec.h"
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QListView;
class QStackedWidget;
class QHBoxLayout;
class ScreenTitle;
class EmptyState;
class ThemedTextField;
class TnChromeButton;
class TnWell;
#include "editor.h"
class Printable;
class PrintButton;
struct PrintSource;

// The rows of the list: the store's records in list order, each shown by its cells, one per column
// definition (plus the compliance status). The model has one column, so that a screen reader meets
// one item per record, read by its cells in order. A row holds the record itself, not a copy of its id: the store keeps each
// record at one address while it lives, so a search keystroke that lists thousands of rows copies
// no text. A write to the store moves only the rows it concerns: a changed record's row is redrawn
// in place (dataChanged) or moved to its new place, a new one is inserted where the order puts it
// (a binary search over the rows' order keys), a removed one is taken out. The model is reset only
// when the columns change or a full re-listing finds other rows.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { IdRole = Qt::UserRole + 1 };
    using Order = ListOrder;

    explicit RecordListModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Brings the model in step with a full listing: new columns or rows reset it; changed records
    // emit dataChanged.
    void update(const QList<FD>& columns, bool compliance, const QList<const Rec*>& rows);
    // Brings one record's row in step: `shown` is the record when it belongs to the list now,
    // null when it does not (removed, or no longer in the scope or search).
    void place(const QString& id, const Rec* shown);
    // Takes out the rows of records the store removed. A removed record's place in the store is
    // empty, or holds a record added since: one of another kind is taken out too, one of this
    // kind is moved by its own change.
    void dropRemoved(const QString& kind);
    const QList<FD>& columns() const { return cols_; }
    bool compliance() const { return compliance_; }
    // The cells of a row: the column definitions', then the compliance status.
    int cellCount() const;
    QString cellText(int row, int cell) const;
    // The record of a row; null past the rows or when the store removed it since the last update.
    const Rec* recAt(int row) const;
    QString idAt(int row) const;
    int rowOf(const QString& id) const;
    bool contains(const QString& id) const { return rowOf(id) >= 0; }
    QStringList ids() const;
    // Counters (tests and benchmarks): resets, in-place row updates, inserted and removed rows.
    int resets() const { return resets_; }
    int rowUpdates() const { return rowUpdates_; }
    int rowInserts() const { return rowInserts_; }
    int rowRemoves() const { return rowRemoves_; }

private:
    QList<FD> cols_;
    bool compliance_ = false;
    QList<const Rec*> rows_;
    QList<Order> order_;  // order_[i] is the list order of rows_[i] when it was placed, ascending
    QList<double> stamps_;  // stamps_[i]: its `updated` then
    int resets_ = 0;
    int rowUpdates_ = 0;
    int rowInserts_ = 0;
    int rowRemoves_ = 0;
    void redrawRow(int row);
    void removeRow(int row);
};

class RecordScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecordScreen(const ModuleDef& m, QWidget* parent = nullptr);
    ~RecordScreen() override;

    const ModuleDef& module() const { return m_; }
    std::optional<QString> scopedProject() const;
    QList<const Rec*> rows() const;
    QList<FD> colDefs() const;
    // Creates a record of the module and selects it ("New", Ctrl+N).
    void newRecord();
    // Where the keyboard goes once the record `id` is deleted: the list, or New when the record is
    // the last the list shows (the list then gives way to the empty message).
    QWidget* keyboardAfterDeleting(const QString& id) const;
    // The list log's print source (rows as shown, search applied).
    std::optional<PrintSource> printSource() const;

    // Parts, for tests and screenshots.
    ThemedTextField* searchField() const { return search_; }
    QListView* listView() const { return view_; }
    RecordListModel* model() const { return model_; }
    RecordEditor* editor() const { return editor_; }
    // Where the header's cells and a row's cells stand, in the rows' viewport coordinates.
    QList<QRectF> headerCells() const;
    QList<QRectF> rowCells(int row) const;
    EmptyState* emptyState() const { return empty_; }
    ScreenTitle* titleRow() const { return title_; }
    // Lists the module afresh now (a pending refresh included).
    void refreshNow();
    // Runs the pending refresh now: the rows the store's last writes concern, or a full listing
    // when the scope, company, search or whole book changed.
    void settle();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void schedule();
    void scheduleFull();
    void storeChanged(const RecChange& change);
    void finishRefresh();
    // The view's current and selected row is the selected record's.
    void followSelection();
    void applyLook();
    void updateEditor();
    ModuleDef m_;
    QString searchText_;
    mutable RecordList::Search finder_;  // rows() for the search typed so far
    ScreenTitle* title_ = nullptr;
    ThemedTextField* search_ = nullptr;
    TnChromeButton* new_ = nullptr;
    PrintButton* print_ = nullptr;
    QHBoxLayout* bodyRow_ = nullptr;
    TnWell* well_ = nullptr;
    class ListHeader* header_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QListView* view_ = nullptr;
    EmptyState* empty_ = nullptr;
    RecordListModel* model_ = nullptr;
    QPointer<RecordEditor> editor_;
    Printable* printable_ = nullptr;
    TnCoalescer refresh_{this, [this] { settle(); }};
    QList<RecChange::Item> pending_;  // writes not yet brought into the rows
    bool fullPending_ = false;        // the next refresh lists the module afresh
    std::optional<QString> subtitle_;
    QString shownSelection_;
};
