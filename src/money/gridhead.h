#pragma once
// The header row of a figure table.
//
//   GridHead(cols)  cols: the columns left to right, each a title and a width in points at 100 %
//                   (none: the column stretches; stretching columns share what is left).
// Titles upper-cased, 9 heavy rounded, letter spacing 0.8, in the finish's dim colour, on a
// rectangle of `raised` at 0.55. Padding 12 left and right, 7 top and bottom, 6 between columns
// (rows beneath lay out their cells with the same widths, padding and spacing so figures line
// up). A titled column with a width sits at the leading edge of its frame for columns 0 and 1 and
// at the trailing edge from column 2 on; a stretching column at its leading edge, never narrower
// than its least width (stretchLeast).
// The head sizes only itself; it stretches horizontally and is never narrower than its columns. A column whose figures need more than its
// width grows (setFigures, fit), in the head and in every row at once.
#include "kit/tnfit.h"
#include "kit/tnrefresh.h"
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

struct GridCol {
    QString title;
    std::optional<qreal> width;  // points at 100 %; none stretches
    bool operator==(const GridCol&) const = default;
};

class GridHead : public QWidget {
    Q_OBJECT
public:
    explicit GridHead(QList<GridCol> cols = {}, QWidget* parent = nullptr);
    void setColumns(QList<GridCol> cols);
    const QList<GridCol>& columns() const { return cols_; }
    // The figure cells of the table's rows (totals too), each row's by column (null where a
    // column shows no figure). The head gives every column with a width the widest its cells
    // need, with that width as the least: the cells get it and the titles stand over them. It fits
    // them after every change of zoom; the owner calls fit() after changing the figures, or
    // fitSoon() from a cell's own change.
    using Figures = std::function<QList<QList<TnFitCell*>>()>;
    void setFigures(Figures figures);
    // The width the table is shown in (a scroll area's viewport): what the columns' least widths
    // leave of it goes to the figures, up to their full type, before their type shrinks.
    void setRoom(QWidget* room);
    void fit();
    void fitSoon();
    // The widths the columns are drawn at, for a table that works out its cells' needs itself (a
    // list that makes only the rows in view): px[i] pixels at the current zoom for column i where
    // that is more than its own width.
    void setWidths(const QList<int>& px);
    // The columns as drawn: the given ones, grown where their figures need it.
    const QList<GridCol>& shownColumns() const { return shown_; }

    // Where the titles of column `index` stand in their frames.
    static Qt::Alignment alignment(int index, const GridCol& col);
    // The least width of a stretching column (a description) at the current zoom: about twenty
    // characters of the rows' text, and its title whole. Below it the table scrolls sideways.
    static int stretchLeast(const GridCol& col);
    // The column frames for a given total width (logical pixels), as painted: a stretching column
    // is never narrower than stretchLeast() nor than least[i] (pixels) where given.
    static QList<QRectF> frames(const QList<GridCol>& cols, qreal totalWidth, qreal height, const QList<int>& least = {});
    QList<QRectF> frames() const { return frames(shown_, width(), height(), least_); }

    // Padding and spacing in points at 100 %, shared with the rows of the tables.
    static constexpr qreal padX = 12, padY = 7, spacing = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<GridCol> cols_;
    QList<GridCol> shown_;
    QList<int> least_;  // by column: what a stretching column's own cells need, in pixels
    Figures figures_;
    QPointer<QWidget> room_;
    bool eventFilter(QObject* watched, QEvent* e) override;
    TnCoalescer fitSoon_{this, [this] { fit(); }};
};
