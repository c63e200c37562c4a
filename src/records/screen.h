#pragma once
// The working screen of every catalogue module without a screen of its own: the module heading
// with search, "New" and print, the list of records in a well, and the editor of the selected one.
#include "kit/tnrefresh.h"
#include "store/modules.h"
#include "store/rec.h"
#include <QAbstractTableModel>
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
struct PrintSource;

// The rows of the list: record ids, one column per column definition (plus the compliance
// status). Rows are updated in place (dataChanged) when only their records changed; the model is
// reset only when the set or order of rows changes.
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { IdRole = Qt::UserRole + 1, KeyRole, MoneyRole };
    explicit RecordListModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Brings the model in step: new columns or rows reset it; changed records emit dataChanged.
    void update(const QList<FD>& columns, bool compliance, const QList<const Rec*>& rows);
    const QList<FD>& columns() const { return cols_; }
    bool compliance() const { return compliance_; }
    QString idAt(int row) const { return ids_.value(row); }
    int rowOf(const QString& id) const { return ids_.indexOf(id); }
    const QStringList& ids() const { return ids_; }
    // Counters (tests and benchmarks): resets and in-place row updates so far.
    int resets() const { return resets_; }
    int rowUpdates() const { return rowUpdates_; }

private:
    QList<FD> cols_;
    bool compliance_ = false;
    QStringList ids_;
    QList<double> stamps_;
    int resets_ = 0;
    int rowUpdates_ = 0;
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
    // The list log's print source (rows as shown, search applied).
    std::optional<PrintSource> printSource() const;

    // Parts, for tests and screenshots.
    ThemedTextField* searchField() const { return search_; }
    QListView* listView() const { return view_; }
    RecordListModel* model() const { return model_; }
    RecordEditor* editor() const { return editor_; }
    EmptyState* emptyState() const { return empty_; }
    ScreenTitle* titleRow() const { return title_; }
    // Runs a pending refresh now.
    void refreshNow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void schedule();
    void applyLook();
    void updateEditor();
    ModuleDef m_;
    QString searchText_;
    ScreenTitle* title_ = nullptr;
    ThemedTextField* search_ = nullptr;
    TnChromeButton* new_ = nullptr;
    TnChromeButton* print_ = nullptr;
    QHBoxLayout* bodyRow_ = nullptr;
    TnWell* well_ = nullptr;
    class ListHeader* header_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QListView* view_ = nullptr;
    EmptyState* empty_ = nullptr;
    RecordListModel* model_ = nullptr;
    QPointer<RecordEditor> editor_;
    Printable* printable_ = nullptr;
    TnCoalescer refresh_{this, [this] { refreshNow(); }};
    std::optional<QString> subtitle_;
    QString shownSelection_;
};
