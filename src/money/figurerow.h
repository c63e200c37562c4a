#pragma once
// One row of a figure table: a horizontal row on a rounded rectangle of the finish's panel colour
// at 35 %, or the TOTAL row on a plain rectangle of `raised` at 70 %. A screen reader meets a table
// row, named as RowReading names it.
#include "kit/tnaccess.h"
#include <QHBoxLayout>
#include <QWidget>

class FigureRow : public QWidget, public TnAccessible {
    Q_OBJECT
public:
    enum class Look { row, total };
    // padX, padY: insets in points at 100 %; spacing 6.
    FigureRow(Look look, qreal padX, qreal padY, QWidget* parent = nullptr);
    QHBoxLayout* cells() const { return cells_; }
    QAccessible::Role accessibleRole() const override { return QAccessible::Row; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
    qreal padX_, padY_;
    QHBoxLayout* cells_;
};
