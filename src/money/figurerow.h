#pragma once
// One row of a figure table: a horizontal row on a rounded rectangle of the finish's panel colour
// at 35 %, or the TOTAL row on a plain rectangle of `raised` at 70 %.
#include <QHBoxLayout>
#include <QWidget>

class FigureRow : public QWidget {
    Q_OBJECT
public:
    enum class Look { row, total };
    // padX, padY: insets in points at 100 %; spacing 6.
    FigureRow(Look look, qreal padX, qreal padY, QWidget* parent = nullptr);
    QHBoxLayout* cells() const { return cells_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
    qreal padX_, padY_;
    QHBoxLayout* cells_;
};
