#include "schedule/plandoc.h"
#include "schedule/planjobs.h"
#include "schedule/planmarkup.h"
#include <QFileInfo>
#include <QThread>
#include <mutex>
#include <poppler-qt6.h>
#include <vector>

namespace {

// The largest picture asked of the library, a side in pixels: past it a page is shown in regions.
constexpr int kMaxSide = 4096;

struct AbortContext {
    const std::atomic<quint64>* cancelBelow;
    quint64 ticket;
};

bool shouldAbort(const QVariant& payload)
{
    const auto* c = reinterpret_cast<const AbortContext*>(payload.value<quintptr>());
    return c->ticket < c->cancelBelow->load();
}

}  // namespace

// The library's document, touched only by the document's jobs (one at a time) once the constructor
// has opened it.
struct PlanDocument::Renderer {
    QString path;
    std::unique_ptr<Poppler::Document> doc;
    std::vector<std::unique_ptr<Poppler::Page>> pages;
    int shows = 0;  // the change up to which the loaded file holds the markups

    ~Renderer()
    {
        // Pages point into their document: they go first.
        pages.clear();
        doc.reset();
    }

    State open(QList<QSizeF>* sizes)
    {
        // A damaged file is said once, in the view; the library's own chatter goes nowhere.
        static const bool quiet =
            (Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()), true);
        Q_UNUSED(quiet);
        if (!QFileInfo(path).isFile())
            return State::missing;
        std::unique_ptr<Poppler::Document> d = Poppler::Document::load(path);
        if (!d)
            return State::unreadable;
        // Asking a locked document for its pages crashes the library: check first.
        if (d->isLocked())
            return State::locked;
        std::vector<std::unique_ptr<Poppler::Page>> ps;
        const int n = d->numPages();
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<Poppler::Page> p = d->page(i);
            if (!p)
                break;
            if (sizes) {
                const QSizeF s = p->pageSizeF();
                *sizes << (s.isValid() && s.width() > 0 && s.height() > 0 ? s : QSizeF(612, 792));
            }
            ps.push_back(std::move(p));
        }
        if (ps.empty() || (!sizes && ps.size() != pages.size()))
            return State::unreadable;
        d->setRenderHint(Poppler::Document::Antialiasing);
        d->setRenderHint(Poppler::Document::TextAntialiasing);
        pages.clear();
        pages = std::move(ps);
        doc = std::move(d);
        return State::ready;
    }
};

// How the jobs reach the document: only while it is alive. The document's destructor
// closes the box under the same lock a delivery holds, so a delivery never meets a freed document;
// one posted just before is dropped by Qt with the document's other pending events.
struct PlanDocument::Outbox {
    std::mutex m;
    PlanDocument* doc = nullptr;

    void deliver(std::function<void(PlanDocument*)> f)
    {
        std::lock_guard<std::mutex> l(m);
        if (!doc)
            return;
        PlanDocument* d = doc;
        QMetaObject::invokeMethod(d, [d, f = std::move(f)] { f(d); }, Qt::QueuedConnection);
    }
};

PlanDocument::PlanDocument(const QString& path, QObject* parent)
    : QObject(parent), path_(path), cancelBelow_(std::make_shared<std::atomic<quint64>>(0)),
      renderer_(std::make_shared<Renderer>()), jobs_(PlanJobs::make()), outbox_(std::make_shared<Outbox>())
{
    outbox_->doc = this;
    // Opening reads only the file's table of objects and the page sizes.
    renderer_->path = path;
    state_ = renderer_->open(&sizes_);
    if (state_ != State::ready) {
        sizes_.clear();
        return;
    }
    markup_ = new PlanMarkupFile(path);
    writer_ = new QThread;
    writer_->setObjectName(QStringLiteral("plan sheet writer"));
    writerContext_ = new QObject;
    writerContext_->moveToThread(writer_);
    writer_->start();
}

PlanDocument::~PlanDocument()
{
    cancelRenders();
    {
        std::lock_guard<std::mutex> l(outbox_->m);
        outbox_->doc = nullptr;
    }
    // A render under way is not waited for: it ends alone and frees the library's document itself.
    jobs_->close();
    renderer_.reset();
    if (writer_) {
        // Saves already asked for run first: the writer's queue is worked in order.
        QMetaObject::invokeMethod(writerContext_, [t = writer_] { t->quit(); }, Qt::QueuedConnection);
        writer_->wait();
        delete writerContext_;
        delete writer_;
    }
    delete markup_;
}

QString PlanDocument::message(State s)
{
    switch (s) {
    case State::ready:
        return {};
    case State::missing:
        return QStringLiteral("This sheet's PDF file is missing.");
    case State::unreadable:
        return QStringLiteral("This sheet's PDF file cannot be read. It may be damaged or not a PDF.");
    case State::locked:
        return QStringLiteral("This sheet's PDF is password-protected and cannot be shown.");
    }
    return {};
}

QString PlanDocument::probe(const QString& path)
{
    Renderer r;
    r.path = path;
    QList<QSizeF> sizes;
    return message(r.open(&sizes));
}

quint64 PlanDocument::requestRender(int page, double scale, const QRect& region)
{
    const quint64 ticket = nextTicket_++;
    if (state_ != State::ready || page < 0 || page >= sizes_.size() || !(scale > 0))
        return ticket;
    const QSizeF full = sizes_[page] * scale;
    const QRect bounds(0, 0, int(std::ceil(full.width())), int(std::ceil(full.height())));
    const QRect want = region.isEmpty() ? bounds : region.intersected(bounds);
    if (want.isEmpty() || want.width() > kMaxSide || want.height() > kMaxSide)
        return ticket;
    jobs_->push(PlanJobs::Kind::render, [r = renderer_, cancel = cancelBelow_, out = outbox_, ticket, page, scale,
                                         want, whole = region.isEmpty()] {
        if (ticket < cancel->load() || !r->doc)
            return;
        AbortContext ctx{cancel.get(), ticket};
        const double dpi = 72.0 * scale;
        Poppler::Page* p = r->pages[size_t(page)].get();
        const QVariant abortPayload = QVariant::fromValue(quintptr(&ctx));
        QImage img = whole ? p->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                              shouldAbort, abortPayload)
                           : p->renderToImage(dpi, dpi, want.x(), want.y(), want.width(), want.height(),
                                              Poppler::Page::Rotate0, nullptr, nullptr, shouldAbort, abortPayload);
        // An aborted render, or one the library refused as too large (it answers 1 x 1), is not shown.
        if (ticket < cancel->load() || img.isNull() || (img.width() <= 1 && want.width() > 1))
            return;
        out->deliver([ticket, page, scale, want, img, shows = r->shows](PlanDocument* d) {
            emit d->rendered(ticket, page, scale, want, img, shows);
        });
    });
    return ticket;
}

void PlanDocument::cancelRenders()
{
    cancelBelow_->store(nextTicket_.load());
    jobs_->dropRenders();
}

// Runs an edit of the markups and a save on the writer thread; a save that worked has the file read
// again, in turn with the renders.
void PlanDocument::write(int change, std::function<void()> edit)
{
    QMetaObject::invokeMethod(
        writerContext_,
        [m = markup_, edit = std::move(edit), change, jobs = jobs_, r = renderer_, out = outbox_, path = path_] {
            edit();
            const QString error = m->save();
            if (error.isEmpty())
                jobs->push(PlanJobs::Kind::reload, [r, out, change] {
                    if (r->open(nullptr) == State::ready)
                        r->shows = change;
                    out->deliver([change](PlanDocument* d) { emit d->fileChanged(change); });
                });
            out->deliver([error, path](PlanDocument* d) {
                if (error.isEmpty())
                    emit d->saved();
                else
                    emit d->saveFailed(path, error);
            });
        },
        Qt::QueuedConnection);
}

int PlanDocument::addMark(int page, const PlanMark& mark)
{
    if (state_ != State::ready || page < 0 || page >= sizes_.size())
        return 0;
    ++addedCount_;
    const int change = ++changes_;
    write(change, [m = markup_, page, mark] { m->add(page, mark); });
    return change;
}

bool PlanDocument::undoLast()
{
    if (addedCount_ == 0)
        return false;
    --addedCount_;
    write(++changes_, [m = markup_] { m->undoLast(); });
    return true;
}

void PlanDocument::waitForSaves()
{
    if (writerContext_)
        QMetaObject::invokeMethod(writerContext_, [] {}, Qt::BlockingQueuedConnection);
}
