#pragma once
// The budget screen: a project's cost budget by cost code against its contract. Five key
// figures, one row per cost code (original, approved and pending change orders, revised,
// projected) and a TOTAL row; adds a budget line for a chosen cost code, edits and deletes a
// code's single line in place; prints or saves the "Project Budget" page.
//
//   BudgetScreen(parent)  the screen of the module "budget"; the picker while no project is chosen.
// Figures come from DB::budget and DB::contract once per refresh. Rows are keyed by cost-code id
// and update in place; a row's editable amount binds to its line (recBinding).
#include "money/keyedrows.h"
#include "money/projectscreen.h"
#include "store/calc.h"
#include <QHash>
#include <QStringList>

class BudgetRowView;
class KPITile;
class ScreenTitle;
class TnChromeButton;
class ThemedChoice;
class MoneyCell;
class Printable;
class QVBoxLayout;

class BudgetScreen : public ProjectScreen {
    Q_OBJECT
public:
    explicit BudgetScreen(QWidget* parent = nullptr);

    // The printout: header "Project Budget" and one table of the rows and TOTAL.
    static QString budgetHTML(const Rec& project, const Calc::BudgetSummary& s);
    // The row name of a cost code: "Uncoded" for "", else its label.
    static QString codeName(const QString& codeId);

    // Adds a budget line for the chosen cost code (nothing while none is chosen); the row's amount
    // takes the keyboard when the row edits it.
    void addLine();
    QString addCode() const { return addCode_; }
    void setAddCode(const QString& id);

    // Parts, for tests.
    QList<KPITile*> tiles() const { return tiles_; }
    TnChromeButton* addButton() const { return add_; }
    ThemedChoice* codePicker() const { return picker_; }
    const QStringList& rowOrder() const { return rows_.order(); }
    BudgetRowView* row(const QString& codeId) const { return rows_.value(codeId); }
    QStringList totalTexts() const;
    const QList<MoneyCell*>& totalCells() const { return totals_; }
    class GridHead* head() const { return head_; }

protected:
    QWidget* makeContent(const Rec& project) override;
    void updateContent(const Rec& project) override;

private:
    QString addCode_;
    Calc::BudgetSummary shown_;
    ScreenTitle* title_ = nullptr;
    ThemedChoice* picker_ = nullptr;
    TnChromeButton* add_ = nullptr;
    QWidget* print_ = nullptr;
    Printable* printable_ = nullptr;
    QList<KPITile*> tiles_;
    QVBoxLayout* list_ = nullptr;
    KeyedRows<BudgetRowView> rows_;
    class FigureRow* totalRow_ = nullptr;
    class TextCell* totalName_ = nullptr;
    QList<MoneyCell*> totals_;
    class GridHead* head_ = nullptr;
};

// One cost-code row of the budget table.
class BudgetRowView : public QWidget {
    Q_OBJECT
public:
    explicit BudgetRowView(QWidget* parent = nullptr);
    // `lines`: the ids of the project's budget lines with this cost code. The controls it takes
    // away are noted in `keyboard`.
    void set(const QString& codeId, const Calc::BudgetRow& r, const QStringList& lines, FocusOrder::Handover& keyboard);
    // The id of the line whose amount is editable here ("" when the row is read-only).
    const QString& editableLine() const { return line_; }
    QWidget* originalEditor() const { return editor_; }
    QWidget* deleteButton() const { return delete_; }
    QStringList texts() const;
    // The figure cells of the six columns (none for the name and the stretching original budget).
    QList<class TnFitCell*> figures() const;

private:
    class FigureRow* row_;
    class TextCell* name_;
    QWidget* originalSlot_;
    class QHBoxLayout* originalLayout_;
    QWidget* editor_ = nullptr;
    QWidget* delete_ = nullptr;
    MoneyCell* originalCell_ = nullptr;
    QString line_;
    bool built_ = false;
    MoneyCell* approved_;
    MoneyCell* revised_;
    MoneyCell* pending_;
    MoneyCell* projected_;
};
