#pragma once
// One open plan-sheet PDF. Pages are drawn off the UI thread, one at a time and in the order asked
// for (PlanJobs), so a slow page never blocks a paint: renders come back through rendered(), and a
// render that is no longer wanted is dropped while it waits or stops as soon as the library lets
// it. A page the library takes long over cannot be interrupted, so nothing waits for it: a
// document let go of leaves it to finish alone (it then frees what it holds), and nothing it does
// reaches the document any more. Markups are added and taken back on a second thread, which writes
// the whole file (the loaded file plus every markup) after each one and replaces it atomically;
// the file is then read again in turn with the renders and fileChanged() says from which change on
// pictures show it. Renders may
// be dropped; a save never is: the destructor and waitForSaves() wait for every save asked for,
// never for a render.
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
class PlanMarkupFile;
class PlanJobs;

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
    // Renders asked for before now are dropped if waiting, stop as soon as they can if under way, and
    // are not answered.
    void cancelRenders();

    // Adds a markup to a page; it is saved into the file after it is added. Gives the number of
    // the change (counted with the undos), which fileChanged() names once pictures show it; 0
    // when nothing was added.
    int addMark(int page, const PlanMark& mark);
    // Takes back the last markup this document added; false when there is none.
    bool undoLast();
    int addedCount() const { return addedCount_; }
    // The number of the latest change asked for (0: none).
    int changes() const { return changes_; }
    // Waits until every save asked for so far has been written (or has failed).
    void waitForSaves();

    // Checks that a PDF file opens: "" when it does, else the line that says why not.
    static QString probe(const QString& path);

signals:
    // `shows` is the change up to which the picture shows the markups (see fileChanged()).
    void rendered(quint64 ticket, int page, double scale, const QRect& region, const QImage& image, int shows);
    // Pictures rendered from now on show every change up to `change`.
    void fileChanged(int change);
    // The file could not be written; the markups stay and the next save writes them again.
    void saveFailed(const QString& path, const QString& reason);
    void saved();

private:
    struct Renderer;
    struct Outbox;
    PlanMarkupFile* markup_ = nullptr;  // touched only on the writer thread once made
    void write(int change, std::function<void()> edit);
    QString path_;
    State state_ = State::unreadable;
    QList<QSizeF> sizes_;
    int addedCount_ = 0;
    int changes_ = 0;
    std::atomic<quint64> nextTicket_{1};
    std::shared_ptr<std::atomic<quint64>> cancelBelow_;
    std::shared_ptr<Renderer> renderer_;
    std::shared_ptr<PlanJobs> jobs_;  // renders and reloads of the file, one at a time
    std::shared_ptr<Outbox> outbox_;  // the jobs' way back to this document
    QThread* writer_ = nullptr;
    QObject* writerContext_ = nullptr;  // lives on the writer thread; saves run in its context
};
