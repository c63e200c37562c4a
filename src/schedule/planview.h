#pragma once
// The markup view of one plan sheet: the pages of its PDF stacked on dark grey, fitted to the
// width at first. The wheel scrolls, Ctrl+wheel zooms at the pointer. Pictures come from the
// document's worker thread; a paint only draws pictures already made (a coarser one scaled while a
// sharper one is on its way). Gestures of the chosen tool become markups: a shape is drawn over
// the picture while dragging, and on release one markup is added and saved into the file.
#include "schedule/plandoc.h"
#include <QAbstractScrollArea>
#include <QHash>
#include <QTimer>
#include <memory>

class PlanView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // tool: "pan", "pen", "box", "highlight" or "text".
    explicit PlanView(const QString& path, QWidget* parent = nullptr);
    ~PlanView() override;

    PlanDocument& document() { return *doc_; }
    void setTool(const QString& tool);
    QString tool() const { return tool_; }
    void setMarkColor(const QColor& c) { color_ = c; }
    // Takes back the last markup this view added; nothing when there is none.
    void undoLast();

    // Zoom relative to the width-fitted size (1 = fitted).
    double zoom() const { return zoom_; }
    void setZoom(double zoom, const QPointF& anchor = QPointF(-1, -1));
    // The rectangle of a page in viewport coordinates, as drawn now.
    QRectF pageRect(int page) const;
    // Pixels per point as drawn now.
    double scale() const { return fitScale_ * zoom_; }
    // Renders outstanding (tests wait for zero).
    int pendingRenders() const { return inFlight_.size(); }

    // The width of a note in points: 8 per character (grapheme) plus 16, at least 80.
    static double noteWidth(const QString& text);

signals:
    // A markup was added or taken back (after it was handed to the document to save).
    void marksChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Images {
        QImage base;
        double baseScale = 0;
        int baseRevision = -1;
        QImage region;
        QRect regionPx;
        double regionScale = 0;
        int regionRevision = -1;
        qint64 used = 0;
    };
    struct Want {
        bool region = false;
        double scale = 0;
        QRect px;
        int revision = 0;
        bool operator==(const Want& o) const
        {
            return region == o.region && scale == o.scale && px == o.px && revision == o.revision;
        }
    };
    struct Overlay {
        int page;
        PlanMark mark;
        int change;  // drawn by hand until a picture of its page shows this change
    };
    void relayout();
    void scheduleRenders();
    void requestRenders();
    void onRendered(quint64 ticket, int page, double scale, const QRect& region, const QImage& image, int shows);
    void onFileChanged(int change);
    void evict();
    int pageAt(const QPointF& viewportPos, bool nearest) const;
    QPointF normalised(int page, const QPointF& viewportPos) const;
    void drawMark(QPainter& p, const QRectF& pageRect, const PlanMark& m) const;
    void addMark(int page, const PlanMark& m);
    QRectF contentRect(int page) const;  // in content coordinates (no scrolling)

    std::unique_ptr<PlanDocument> doc_;
    QString tool_ = QStringLiteral("pan");
    QColor color_ = Qt::red;
    double zoom_ = 1.0;
    double fitScale_ = 0;
    QList<QRectF> rects_;  // page rectangles in content coordinates at the current scale
    QSizeF content_;
    QHash<int, Images> images_;
    int shows_ = 0;  // the document's change that pictures asked for now show (fileChanged())
    QHash<quint64, std::pair<int, Want>> inFlight_;
    QHash<int, QList<Want>> wanted_;
    QList<Overlay> overlays_;
    QList<std::pair<int, int>> added_;  // (page, change) of this view's markups, oldest first
    qint64 useClock_ = 0;
    QTimer renderTimer_;
    bool failedStreak_ = false;

    // The gesture in progress.
    int gesturePage_ = -1;
    QPointF start_;
    QList<QPointF> stroke_;
    QPointF current_;
    bool dragged_ = false;
    QPoint panFrom_;
    QPoint panScroll_;
    bool panning_ = false;
};
