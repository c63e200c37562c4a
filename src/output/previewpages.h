#pragma once
// The pages of the print preview: a scrolling area on which the pages of one laid-out printout
// stand one below the other (single), two side by side like an open book (facing: the first page
// alone on the right), or all in a square grid (overview), on a grey desk, each with its shadow.
//
// A page is drawn from the printout's one layout only when it comes into view, as a picture at the
// size it is shown, and kept while it stays near the view; a printout of two thousand pages costs
// no more to show than its first page. Pages that cannot all be drawn within a moment (the
// overview) come in over the next turns of the event loop, so the window never freezes.
#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <memory>

class PagedPrintView;

class PreviewPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };
    enum class Mode { Single, Facing, All };

    explicit PreviewPages(std::shared_ptr<PagedPrintView> view, QWidget* parent = nullptr);

    // Shows another printout (made for other paper): places and pictures follow, at the page shown.
    void setView(std::shared_ptr<PagedPrintView> view);

    // 1: the page as large as on paper. Setting a zoom ends fitting.
    qreal zoom() const { return zoom_; }
    void setZoom(qreal zoom);
    static constexpr qreal minZoom = 0.05;
    static constexpr qreal maxZoom = 8.0;
    Fit fit() const { return fit_; }
    void setFit(Fit fit);
    Mode mode() const { return mode_; }
    void setMode(Mode mode);

    int pageCount() const;
    // The page (from 1) at the middle of the view.
    int currentPage() const { return current_; }
    // Scrolls the page (from 1) to the top of the view.
    void showPage(int page);

    // Pages drawn so far (each drawing counts), and the pictures kept of them.
    int drawnCount() const { return drawn_; }
    int keptCount() const { return int(pictures_.size()); }
    // Where page `index` (from 0) stands in the viewport, in its pixels.
    QRectF pageRect(int index) const;

signals:
    void currentPageChanged(int page);
    void zoomChanged(qreal zoom);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    struct Grid {
        int columns = 1;
        int rows = 1;
        int firstPlace = 0;  // where the first page stands (facing pages leave the first place empty)
    };
    Grid grid() const;
    QSizeF pageSizePx(qreal zoom) const;  // a page at that zoom, in viewport pixels
    QSizeF contentSize() const;
    qreal gap() const;
    qreal fittedZoom() const;
    void relayout(bool keepPlace);
    void updateCurrent();
    QPixmap drawn(int index, const QSize& size);
    void dropFarPictures(int first, int last);

    std::shared_ptr<PagedPrintView> view_;
    qreal zoom_ = 1;
    Fit fit_ = Fit::Width;
    Mode mode_ = Mode::Single;
    int current_ = 1;
    int drawn_ = 0;
    QHash<int, QPixmap> pictures_;  // page index -> picture at the current size
    QSize pictureSize_;
    bool finishing_ = false;  // a later turn draws the pages still missing
};
