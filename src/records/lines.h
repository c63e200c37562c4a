#pragma once
// The line-items table of a record: one compact field editor per line field, the computed AMOUNT
// when the lines carry a quantity, "Add Line" / "Add Bid" and a delete button per line.
#include "kit/tnrefresh.h"
#include "store/modules.h"
#include "store/rec.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class TnCaption;
class TnChromeButton;
class LineRow;

class LinesEditor : public QWidget {
    Q_OBJECT
public:
    LinesEditor(const QString& parent, const QString& kind, const QList<FD>& fields, QWidget* parentWidget = nullptr);

    bool hasAmount() const { return hasAmount(fields_); }
    static bool hasAmount(const QList<FD>& fields);
    // The column limit of a field in points at 100 % (none: flexible).
    static std::optional<qreal> width(const FD& fd);
    // The amount of a line in cents: quantity ("qtyPer" or "qty") x price ("unitPrice" or
    // "unitCost"), halves away from zero.
    static qint64 amount(const Rec& line, const QList<FD>& fields);
    // Adds one line (sort = count + 1, quantity 1, a purchase order's cost code) and gives its first
    // field the keyboard, scrolled into view.
    void add();
    // The row widget of a line (tests); null when not shown.
    LineRow* row(const QString& lineId) const { return rows_.value(lineId); }
    QStringList shownIds() const { return order_; }
    // Brings the rows in step with the store now (normally coalesced after each change).
    void refresh();
    // The AMOUNT column's least width in points at 100 %.
    static constexpr qreal amountWidth = 84;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyLook();
    // Grows a column whose figures need more room than its limit, in every row and the heads.
    void fitColumns();
    QString parent_;
    QString kind_;
    QList<FD> fields_;
    TnCaption* caption_ = nullptr;
    TnChromeButton* addButton_ = nullptr;
    QWidget* header_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
    QVBoxLayout* rowsBox_ = nullptr;
    QLabel* empty_ = nullptr;
    QHash<QString, LineRow*> rows_;
    QStringList order_;
    QList<int> widths_;
    TnCoalescer fitSoon_{this, [this] { fitColumns(); }};
};

// One line: its field editors, amount and delete button. Its amount shrinks to 70 % of its size
// before it widens its column; a number box shows its whole figure when it is left.
class LineRow : public QWidget {
    Q_OBJECT
public:
    LineRow(const Rec& line, const QList<FD>& fields, bool amount, QWidget* parent);
    QString id() const { return id_; }
    class FieldEditor* editor(const QString& key) const;
    QLabel* amountLabel() const;
    // The width the figure of column i needs (a number box's, or AMOUNT's at the end), 0 for none.
    int neededWidth(qsizetype column) const;
    // The widths of the columns with a limit and of AMOUNT as shown, in pixels: each its limit, or
    // more when a line's figure in it needs more (0 for a flexible column); AMOUNT last.
    void setColumnWidths(const QList<int>& px);
    QWidget* deleteButton() const { return delete_; }
    void updateAmount();
    void applyLook();
    // Names the row's boxes for a screen reader with the line's number and text.
    void nameWithin(int number, const Rec& line);

private:
    QString id_;
    QString context_;
    QList<FD> fields_;
    QList<class FieldEditor*> editors_;
    class TnFigureLabel* amount_ = nullptr;
    QList<int> widths_;
    QWidget* delete_ = nullptr;
};
