#include "schedule/plandoc.h"
#include "records/badges.h"
#include <QFileInfo>
#include "store/savefile.h"
#include <QPointer>
#include <QThread>
#include <poppler-annotation.h>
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

Poppler::Annotation::Style style(const QColor& color, double width, double opacity = 1.0)
{
    Poppler::Annotation::Style s;
    s.setColor(color);
    s.setWidth(width);
    s.setOpacity(opacity);
    return s;
}

// Tells the document (on its own thread) how a save went.
void announce(QPointer<PlanDocument> self, const QString& error, const QString& path)
{
    QMetaObject::invokeMethod(
        self.data(),
        [self, error, path] {
            if (!self)
                return;
            if (error.isEmpty())
                emit self->saved();
            else
                emit self->saveFailed(path, error);
        },
        Qt::QueuedConnection);
}

}  // namespace

// What only the worker thread touches.
struct PlanDocument::Worker {
    QString path;
    std::unique_ptr<Poppler::Document> doc;
    std::vector<std::unique_ptr<Poppler::Page>> pages;
    std::vector<std::pair<int, Poppler::Annotation*>> added;  // ours, oldest first

    ~Worker()
    {
        // Our wrappers go before the document they point into.
        for (auto& a : added)
            delete a.second;
        added.clear();
        pages.clear();
        doc.reset();
    }

    Poppler::Annotation* make(int page, const PlanMark& m)
    {
        switch (m.kind) {
        case PlanMark::Kind::pen: {
            auto* ink = new Poppler::InkAnnotation();
            ink->setBoundary(QRectF(0, 0, 1, 1));
            ink->setInkPaths({QVector<QPointF>(m.points.begin(), m.points.end())});
            ink->setStyle(style(m.color, 3));
            return ink;
        }
        case PlanMark::Kind::box:
        case PlanMark::Kind::highlight: {
            auto* geom = new Poppler::GeomAnnotation();
            geom->setGeomType(Poppler::GeomAnnotation::InscribedSquare);
            geom->setBoundary(m.rect);
            if (m.kind == PlanMark::Kind::box) {
                geom->setStyle(style(m.color, 3));
            } else {
                // A translucent yellow area without outline, whatever the mark colour.
                geom->setStyle(style(QColor(), 0, 0.35));
                geom->setGeomInnerColor(SysColor::yellow());
            }
            return geom;
        }
        case PlanMark::Kind::note: {
            auto* note = new Poppler::TextAnnotation(Poppler::TextAnnotation::InPlace);
            // On a turned page the note keeps its own upright box; the flag must come before the
            // boundary or the text is drawn sideways.
            if (pages[size_t(page)]->orientation() != Poppler::Page::Portrait)
                note->setFlags(note->flags() | Poppler::Annotation::FixedRotation);
            note->setBoundary(m.rect);
            note->setContents(m.text);
            QFont f(QStringLiteral("Helvetica"));
            f.setPointSizeF(14);
            f.setBold(true);
            note->setTextFont(f);
            note->setTextColor(m.color);
            note->setStyle(style(Qt::white, 1.5));
            return note;
        }
        }
        return nullptr;
    }

    // The loaded file plus every change, written beside the file and renamed over it.
    QString save()
    {
        std::unique_ptr<Poppler::PDFConverter> conv = doc->pdfConverter();
        SaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return f.errorString();
        conv->setOutputDevice(&f);
        conv->setPDFOptions(conv->pdfOptions() | Poppler::PDFConverter::WithChanges);
        if (!conv->convert()) {
            f.cancelWriting();
            return QStringLiteral("The PDF could not be written.");
        }
        if (!f.commit())
            return f.errorString();
        return {};
    }
};

PlanDocument::PlanDocument(const QString& path, QObject* parent)
    : QObject(parent), path_(path), cancelBelow_(std::make_shared<std::atomic<quint64>>(0)),
      worker_(std::make_shared<Worker>())
{
    // A damaged file is said once, in the view; the library's own chatter goes nowhere.
    static const bool quiet = (Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()), true);
    Q_UNUSED(quiet);
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("plan sheet"));
    context_ = new QObject;
    context_->moveToThread(thread_);
    thread_->start();

    State state = State::unreadable;
    QList<QSizeF> sizes;
    auto w = worker_;
    QMetaObject::invokeMethod(
        context_,
        [w, path, &state, &sizes] {
            w->path = path;
            if (!QFileInfo(path).isFile()) {
                state = State::missing;
                return;
            }
            w->doc = Poppler::Document::load(path);
            if (!w->doc) {
                state = State::unreadable;
                return;
            }
            // Asking a locked document for its pages crashes the library: check first.
            if (w->doc->isLocked()) {
                w->doc.reset();
                state = State::locked;
                return;
            }
            const int n = w->doc->numPages();
            for (int i = 0; i < n; ++i) {
                std::unique_ptr<Poppler::Page> p = w->doc->page(i);
                if (!p)
                    break;
                const QSizeF s = p->pageSizeF();
                sizes << (s.isValid() && s.width() > 0 && s.height() > 0 ? s : QSizeF(612, 792));
                w->pages.push_back(std::move(p));
            }
            if (w->pages.empty()) {
                w->doc.reset();
                state = State::unreadable;
                return;
            }
            w->doc->setRenderHint(Poppler::Document::Antialiasing);
            w->doc->setRenderHint(Poppler::Document::TextAntialiasing);
            state = State::ready;
        },
        Qt::BlockingQueuedConnection);
    state_ = state;
    sizes_ = sizes;
}

PlanDocument::~PlanDocument()
{
    cancelRenders();
    // Saves already asked for run first: the queue is worked in order.
    auto w = std::move(worker_);
    QMetaObject::invokeMethod(context_, [w]() mutable { w.reset(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(context_, [t = thread_] { t->quit(); }, Qt::QueuedConnection);
    thread_->wait();
    delete context_;
    delete thread_;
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
    PlanDocument d(path);
    return message(d.state());
}

void PlanDocument::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}

quint64 PlanDocument::requestRender(int page, double scale, const QRect& region)
{
    const quint64 ticket = nextTicket_++;
    if (state_ != State::ready || page < 0 || page >= sizes_.size() || !(scale > 0))
        return ticket;
    const QSizeF full = sizes_[page] * scale;
    const QRect want = region.isEmpty() ? QRect(0, 0, int(std::ceil(full.width())), int(std::ceil(full.height())))
                                        : region.intersected(QRect(0, 0, int(std::ceil(full.width())),
                                                                   int(std::ceil(full.height()))));
    if (want.isEmpty() || want.width() > kMaxSide || want.height() > kMaxSide)
        return ticket;
    auto w = worker_;
    auto cancel = cancelBelow_;
    QPointer<PlanDocument> self(this);
    post([w, cancel, self, ticket, page, scale, want, whole = region.isEmpty()] {
        if (ticket < cancel->load() || !w->doc)
            return;
        AbortContext ctx{cancel.get(), ticket};
        const double dpi = 72.0 * scale;
        QImage img = whole ? w->pages[size_t(page)]->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0,
                                                                   nullptr, nullptr, shouldAbort,
                                                                   QVariant::fromValue(quintptr(&ctx)))
                           : w->pages[size_t(page)]->renderToImage(dpi, dpi, want.x(), want.y(), want.width(),
                                                                   want.height(), Poppler::Page::Rotate0, nullptr,
                                                                   nullptr, shouldAbort,
                                                                   QVariant::fromValue(quintptr(&ctx)));
        // An aborted render, or one the library refused as too large (it answers 1 x 1), is not shown.
        if (ticket < cancel->load() || img.isNull() || (img.width() <= 1 && want.width() > 1))
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, ticket, page, scale, want, img] {
                if (self)
                    emit self->rendered(ticket, page, scale, want, img);
            },
            Qt::QueuedConnection);
    });
    return ticket;
}

void PlanDocument::cancelRenders() { cancelBelow_->store(nextTicket_.load()); }

void PlanDocument::addMark(int page, const PlanMark& mark)
{
    if (state_ != State::ready || page < 0 || page >= sizes_.size())
        return;
    ++addedCount_;
    auto w = worker_;
    QPointer<PlanDocument> self(this);
    post([w, self, page, mark] {
        Poppler::Annotation* a = w->make(page, mark);
        if (!a)
            return;
        w->pages[size_t(page)]->addAnnotation(a);
        w->added.emplace_back(page, a);
        // A note gets its appearance only when its page is drawn after it was added.
        if (mark.kind == PlanMark::Kind::note)
            w->pages[size_t(page)]->renderToImage(18, 18);
        announce(self, w->save(), w->path);
    });
}

bool PlanDocument::undoLast()
{
    if (addedCount_ == 0)
        return false;
    --addedCount_;
    auto w = worker_;
    QPointer<PlanDocument> self(this);
    post([w, self] {
        if (w->added.empty())
            return;
        auto [page, a] = w->added.back();
        w->added.pop_back();
        // The library deletes the very object it is given: ours, never one it handed out.
        w->pages[size_t(page)]->removeAnnotation(a);
        announce(self, w->save(), w->path);
    });
    return true;
}

void PlanDocument::waitForSaves()
{
    cancelRenders();
    QMetaObject::invokeMethod(context_, [] {}, Qt::BlockingQueuedConnection);
}
