#pragma once
// The G703 continuation grid of one pay application: the column heads, then one row per
// schedule-of-values line (item, description, scheduled, previous, this period, stored,
// completed, %, balance, retainage) in a scrolling well.
//
// Rows are keyed by the line's record id: update() changes rows in place, adds rows for new
// lines and drops rows of removed lines, so a row (and the editor the user types in) never moves
// to another line. The two amount fields of a row are NumberFields (money) on the bindings the
// owner gives (PayAppDetail::lineBinding); update() refreshes them, and a field with the keyboard
// focus keeps its text. The figures come from the store's pay-application figures, computed once
// per refresh by the owner and handed in.
#include "kit/tnaccess.h"
#include "kit/tnwidgets.h"
#include "money/gridhead.h"
#include "money/keyedrows.h"
#include "records/binding.h"
#include "store/calc.h"
#include "store/rec.h"
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>

class NumberField;
class MoneyCell;
class TextCell;
class QScrollArea;
class QVBoxLayout;

// A screen reader meets a row named by its line and what its columns show; its two boxes are
// named with their line.
class G703Row : public QWidget, public TnAccessible {
    Q_OBJECT
public:
    G703Row(const TextBinding& thisPeriod, const TextBinding& stored, QWidget* parent = nullptr);
    void set(const Rec& sov, const Calc::PayRow& row, bool locked);
    NumberField* thisPeriod() const { return this_; }
    NumberField* stored() const { return stored_; }
    // The shown texts of the ten columns (tests): item, description, money texts, the percent.
    QStringList texts() const;
    // The figure cells of the ten columns (none for the item and the description).
    QList<TnFitCell*> figures() const;
    QAccessible::Role accessibleRole() const override { return QAccessible::Row; }

private:
    void applyLook();
    void nameForReaders();
    TextCell* item_;
    TextCell* desc_;
    MoneyCell* scheduled_;
    MoneyCell* previous_;
    NumberField* this_;
    NumberField* stored_;
    MoneyCell* completed_;
    TextCell* pct_;
    MoneyCell* balance_;
    MoneyCell* retainage_;
};

// A screen reader meets a table of the rows.
class G703Grid : public TnWell, public TnAccessible {
    Q_OBJECT
public:
    using Binder = std::function<TextBinding(const QString& sovId, const QString& key)>;
    explicit G703Grid(Binder bind, QWidget* parent = nullptr);

    // sov[i] is the line of calc.rows[i].
    void update(const QList<Rec>& sov, const Calc::PayApp& calc, bool locked);

    // The ten columns (titles and widths at 100 %), shared with the rows.
    static const QList<GridCol>& columns();
    G703Row* row(const QString& sovId) const { return rows_.value(sovId); }
    const QStringList& order() const { return rows_.order(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::Table; }
    GridHead* head() const { return head_; }

private:
    void applyLook();
    Binder bind_;
    GridHead* head_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    KeyedRows<G703Row> rows_;
};
