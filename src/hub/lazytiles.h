#pragma once
// Rows of equal tiles of which only those in view exist. A company with hundreds of projects would
// otherwise make, lay out and keep a widget per project although a screenful shows a dozen: here
// the widget is as tall as all rows, and a small pool of tiles is handed the rows that are in view
// (one row more above and below) each time the view moves, scrolls or resizes. Keyboard focus
// walks every row: Tab from a tile brings the next row into view and moves to it.
#include <QList>
#include <QWidget>

class LazyTiles : public QWidget {
    Q_OBJECT
public:
    explicit LazyTiles(QWidget* parent = nullptr);

    // The number of rows of content; the tiles in view are filled again (in place).
    void setCount(qsizetype count);
    qsizetype count() const { return count_; }
    int columns() const { return columns_; }
    // The tiles that show a row, in row order, and the row each shows.
    QList<QWidget*> tiles() const;
    qsizetype indexOf(const QWidget* tile) const;
    // The tile of a row, made and brought into view when it is not.
    QWidget* reveal(qsizetype index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A new tile; it is given rows with fill() and may be reused for another row at any time.
    virtual QWidget* makeTile() = 0;
    virtual void fill(QWidget* tile, qsizetype index) = 0;
    // The tiles' height and the gap between rows and between columns, in pixels.
    virtual int tileHeight() const = 0;
    virtual int gap() const = 0;
    virtual int columnsFor(int width) const = 0;
    // The least width of one column.
    virtual int minimumTileWidth() const = 0;
    // Call when the tiles' height, the gap or the columns may have changed (zoom, finish).
    void relayout();
    // Where the tile of a row stands (made or not), in this widget's coordinates.
    QRect tileRect(qsizetype index) const;

    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Placed {
        qsizetype index;
        QWidget* tile;
    };
    // Hands the rows in view to tiles and puts them in place; fills all again when `refill`.
    void place(bool refill);
    // The part of this widget its ancestors let be seen, in its own coordinates.
    QRect inView() const;
    QRect tileRect(qsizetype index, int height) const;
    void watchAncestors();

    qsizetype count_ = 0;
    int columns_ = 1;
    QList<Placed> placed_;  // in row order
    QList<QWidget*> spare_;
    QList<QWidget*> watched_;
    bool placing_ = false;
};
