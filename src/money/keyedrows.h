#pragma once
// The rows of a list keyed by record id: sync() keeps the row widgets of ids that stay (and so the
// editor the user is typing in), makes rows for new ids, drops rows of ids that went away and lays
// the rows out again only when the order changed.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include "kit/tnfit.h"
#include "shell/focusorder.h"

template <class Row>
class KeyedRows {
public:
    KeyedRows() = default;
    explicit KeyedRows(QVBoxLayout* list) : list_(list) {}
    void setList(QVBoxLayout* list)
    {
        list_ = list;
        rows_.clear();
        order_.clear();
        fallback_.clear();
    }
    // Where the keyboard goes when the row that held it goes and no other row takes it (the
    // screen's Add button, then what stands before it), in turn.
    void setFallback(const QList<QWidget*>& controls)
    {
        fallback_.clear();
        for (QWidget* w : controls)
            fallback_.append(w);
    }

    // make(id) gives a new row (parented to the list's widget).
    template <class Make>
    void sync(const QStringList& order, Make make)
    {
        bool relayout = order != order_;
        if (relayout) {
            const QSet<QString> keep(order.cbegin(), order.cend());
            const QStringList ids = rows_.keys();
            for (const QString& id : ids)
                if (!keep.contains(id))
                    drop(id);
        }
        for (const QString& id : order)
            if (!rows_.contains(id)) {
                rows_.insert(id, make(id));
                relayout = true;
            }
        if (relayout) {
            for (const QString& id : order)
                list_->removeWidget(rows_.value(id));
            QList<QWidget*> shown;
            for (const QString& id : order) {
                list_->addWidget(rows_.value(id));
                rows_.value(id)->show();
                shown.append(rows_.value(id));
            }
            FocusOrder::tabThrough(list_->parentWidget(), shown);
        }
        order_ = order;
        // A row deleted with the keyboard in it: the row that took its place takes it.
        hand(keyboard_, lostAt_);
        keyboard_ = {};
        lostAt_ = -1;
    }
    // Removes one row (sync() makes it again when its id is still listed).
    void drop(const QString& id)
    {
        Row* r = rows_.take(id);
        if (!r)
            return;
        list_->removeWidget(r);
        if (keyboard_.drop(r))
            lostAt_ = order_.indexOf(id);
        order_.clear();  // the next sync lays out again
    }
    // Gives the keyboard, when `keyboard` is due, to the row now at `at` or the nearest one after or
    // before it that takes it, else to the fallback.
    void hand(FocusOrder::Handover& keyboard, qsizetype at) const
    {
        if (!keyboard.due())
            return;
        QList<QWidget*> rows;
        for (const QString& id : order_)
            rows.append(rows_.value(id));
        QList<QWidget*> candidates = FocusOrder::around(rows, at);
        for (const QPointer<QWidget>& w : fallback_)
            candidates.append(w);
        keyboard.to(candidates);
    }
    Row* value(const QString& id) const { return rows_.value(id); }
    // Every row's figure cells (Row::figures()), in row order: what a GridHead fits its columns to.
    QList<QList<TnFitCell*>> figures() const
    {
        QList<QList<TnFitCell*>> out;
        out.reserve(order_.size());
        for (const QString& id : order_)
            out.append(rows_.value(id)->figures());
        return out;
    }
    const QStringList& order() const { return order_; }
    const QHash<QString, Row*>& rows() const { return rows_; }

private:
    QVBoxLayout* list_ = nullptr;
    QHash<QString, Row*> rows_;
    QStringList order_;
    QList<QPointer<QWidget>> fallback_;
    FocusOrder::Handover keyboard_;
    qsizetype lostAt_ = -1;
};

class QScrollArea;
// A transparent, frameless vertical scroll area in the kit's scroll-bar style holding a column of
// rows aligned to the top; `list` receives the column's layout. The column is `content` when given
// (a list that takes the keyboard itself), else a plain widget.
QScrollArea* rowScroll(QWidget* parent, QVBoxLayout*& list, bool barAlwaysShown = false, QWidget* content = nullptr);

// A frameless scroll area over its parent's own background, in the kit's scroll-bar style.
QScrollArea* plainScroll(QWidget* parent, Qt::ScrollBarPolicy across, Qt::ScrollBarPolicy down);

class GridHead;
// A figure table that scrolls sideways as one: `head` over the rows of `rows` (a rowScroll), in
// a frameless area that shows a sideways scroll bar when the table's columns need more than its
// width, so every column stays whole under its title. The head stands over the rows' viewport,
// clear of their scroll bar.
QScrollArea* gridAcross(QWidget* parent, GridHead* head, QScrollArea* rows);
// Adds `foot` (a totals row) under the rows of a gridAcross table: it scrolls sideways with them.
void gridFoot(QScrollArea* across, QWidget* foot);

class KPITile;
class QHBoxLayout;
class TnWell;
struct GridCol;
// A row of `count` blank key-figure tiles, appended to `tiles` and filled in later with KPITile::set.
QHBoxLayout* tileRow(int count, QWidget* parent, QList<KPITile*>& tiles);
// A figure well: the grid's column heads over a scroll column of rows (`list` receives its layout).
// A screen reader meets a table named `name`.
TnWell* gridWell(const QList<GridCol>& cols, const QString& name, QWidget* parent, QVBoxLayout*& list,
                 bool barAlwaysShown = false);
