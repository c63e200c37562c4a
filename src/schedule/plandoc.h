#pragma once
// One open plan-sheet PDF. Every call into the PDF library runs on this document's own worker
// thread, in the order it was asked for, so a slow page never blocks a paint: renders come back
// through rendered(); a render that is no longer wanted stops early. Markups are added and taken
// back here, and after each one the whole document (the loaded file plus every change) replaces
// the file atomically. Renders may be dropped; a save never is: the destructor and
// waitForSaves() wait for every save asked for.
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

// A markup in page terms: points and rectangles normalised 0–1 from the top left of the page as
// shown (rotation applied).
struct PlanMark {
    enum class Kind { pen, box, highlight, note };
    Kind kind = Kind::pen;
    QColor color;
    QList<QPointF> points;  // pen
    QRectF rect;            // box, highlight, note
    QString text;           // note
};

class PlanDocument : public QObject {
    Q_OBJECT
public:
    enum class State { ready, missing, unreadable, locked };

    // Opens the file (on the worker thread; opening reads only the file's table of objects).
    explicit PlanDocument(const QString& path, QObject* parent = nullptr);
    ~PlanDocument() override;

    QString path() const { return path_; }
    State state() const { return state_; }
    // The one line shown instead of a sheet that cannot be shown ("" when ready).
    static QString message(State s);

    int pageCount() const { return sizes_.size(); }
    // A page's size in points as shown (its rotation applied).
    QSizeF pageSize(int page) const { return sizes_.value(page); }

    // Renders page `page` at `scale` pixels per point; `region` is the part wanted, in pixels at
    // that scale (the whole page when empty). The answer comes through rendered() with the ticket.
    quint64 requestRender(int page, double scale, const QRect& region = {});
    // Renders asked for before now stop as soon as they can and are not answered.
    void cancelRenders();

    // Adds a markup to a page; it is saved into the file after it is added.
    void addMark(int page, const PlanMark& mark);
    // Takes back the last markup this document added; false when there is none.
    bool undoLast();
    int addedCount() const { return addedCount_; }
    // Waits until every save asked for so far has been written (or has failed).
    void waitForSaves();

    // Checks that a PDF file opens: "" when it does, else the line that says why not.
    static QString probe(const QString& path);

signals:
    void rendered(quint64 ticket, int page, double scale, const QRect& region, const QImage& image);
    // The file could not be written; the markups stay and the next save writes them again.
    void saveFailed(const QString& path, const QString& reason);
    void saved();

private:
    struct Worker;
    void post(std::function<void()> job);
    QString path_;
    State state_ = State::unreadable;
    QList<QSizeF> sizes_;
    int addedCount_ = 0;
    std::atomic<quint64> nextTicket_{1};
    std::shared_ptr<std::atomic<quint64>> cancelBelow_;
    std::shared_ptr<Worker> worker_;
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;  // lives on the worker thread; jobs run in its context
};
