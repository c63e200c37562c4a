#include "output/printmaking.h"
#include "kit/tnprogress.h"
#include "output/pagedprintview.h"
#include "output/pdfout.h"
#include "output/printfonts.h"
#include "output/printlogo.h"
#include "output/printrows.h"
#include <QCoreApplication>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>

namespace PrintMaking {

namespace {

// The share of the bar each part of the making fills, out of 100.
constexpr int richTextShare = 20;

// The one thread text is made and laid out on, for the life of the process. One thread, not one
// per printout: the fonts a layout used there stay with that thread and are drawn with later on
// the main thread, so the thread must outlive every printout made on it.
QThread* printThread() {
    static QThread* const thread = [] {
        auto* t = new QThread;  // never ended: it idles between printouts
        t->setObjectName(QStringLiteral("print"));
        t->start();
        return t;
    }();
    return thread;
}

// Runs `work` on the print thread and waits for it, stepping the progress window at `done`
// meanwhile. The work is never left running: a Cancel is answered once it returns. Objects the
// work uses are moved to printThread() beforehand; it moves what it makes back to the main thread.
// False when the user cancelled.
bool offThread(TnProgress& progress, qint64 done, const std::function<void()>& work) {
    static QObject* const context = [] {
        auto* c = new QObject;
        c->moveToThread(printThread());
        return c;
    }();
    // The work is handed to the print thread under a standard lock, and what it made comes back
    // through a standard semaphore, not Qt's: the thread sanitizer sees both hand-offs. The queued
    // call that wakes the thread carries nothing of ours (Qt's event queue is not seen by it).
    static std::mutex handing;
    static std::deque<std::function<void()>> handed;
    // The call is made under the lock too, so that the print thread takes it only after it is whole.
    std::binary_semaphore finished(0);
    {
        const std::lock_guard hold(handing);
        handed.push_back([&] {
            {
                // A picture the work reads stops being read when the road is cancelled.
                const TnProgress::WorkingFor road(progress);
                work();
            }
            finished.release();
        });
        QMetaObject::invokeMethod(context, [] {
            std::function<void()> next;
            {
                const std::lock_guard hold(handing);
                next = std::move(handed.front());
                handed.pop_front();
            }
            next();
        }, Qt::QueuedConnection);
    }
    while (!finished.try_acquire_for(std::chrono::milliseconds(10))) progress.step(done);
    return !progress.cancelled();
}

// Objects moved back to the main thread get their timers there through a queued call; delivers it
// now, before the main thread touches them (a timer stopped before it arrives is not stopped).
void settle(QObject* moved) {
    if (!moved) return;
    QCoreApplication::sendPostedEvents(moved, QEvent::MetaCall);
    for (QObject* child : moved->findChildren<QObject*>()) QCoreApplication::sendPostedEvents(child, QEvent::MetaCall);
}

struct Maker {
    QString title;
    std::optional<QString> footer;
    QSizeF page;
    TnProgress& progress;
    QThread* const mainThread = QCoreApplication::instance()->thread();

    // The page as rich text (off the main thread) with the logo put in (on it). `make` gets the
    // credit paragraph to end the page with.
    std::shared_ptr<QTextDocument> richText(const std::function<std::unique_ptr<QTextDocument>(const QString&)>& make,
                                            qint64 at) {
        std::shared_ptr<QTextDocument> doc;
        QThread* const back = mainThread;
        if (!offThread(progress, at, [&doc, &make, back] {
                doc = make(PDFOut::credit());
                doc->moveToThread(back);
            }))
            return nullptr;
        settle(doc.get());
        PrintLogo::attach(*doc);
        return doc;
    }

    // The view of a finished text, laid out off the main thread.
    std::unique_ptr<PagedPrintView> laidOut(std::shared_ptr<QTextDocument> doc, qint64 at) {
        std::unique_ptr<PagedPrintView> view;
        QThread* const back = mainThread;
        doc->moveToThread(printThread());
        if (!offThread(progress, at, [&view, doc, back, this] {
                view = std::make_unique<PagedPrintView>(PrintSource::fromDocument(doc), title, footer,
                                                        PagedPrintView::Adopt, page);
                view->moveTextToThread(back);
            }))
            return nullptr;
        settle(doc.get());
        return view;
    }

    // A page of rows: the rows' cells go into the text without being read as HTML.
    std::unique_ptr<PagedPrintView> fromRows(const QString& before, const QStringList& rows, const QString& after) {
        const auto doc =
            richText([&](const QString& credit) { return PrintRows::richText(before, rows, after + credit); }, 0);
        if (!doc) return nullptr;
        return laidOut(doc, richTextShare);
    }

    // Only as many rows as the page cap can print, when all would not fit.
    std::unique_ptr<PagedPrintView> capped(const PrintSource& s) {
        const qsizetype n = s.rows.size();
        if (n <= 2 * sampleRows) return fromRows(s.html, s.rows, s.after);
        // How tall the rows run: a sample spread over the whole list, laid out at the page width.
        QStringList sample;
        for (int i = 0; i < sampleRows; ++i) sample << s.rows[qsizetype(i) * n / sampleRows];
        const auto measured = fromRows(s.html, sample, s.after);
        if (!measured) return nullptr;
        // The pages the cap holds, and a little over: a layout that falls short of the cap with
        // rows left over is made again, with the rows its own height says.
        const qreal capHeight = (PagedPrintView::maxPages + 80) * std::max<qreal>(page.height() - 94, 10);
        const auto enough = [&](qsizetype rows, qreal height) {
            return qsizetype(std::ceil(rows * capHeight / std::max<qreal>(height, 1)));
        };
        qsizetype count = measured->truncated() ? sampleRows : enough(sampleRows, measured->pageTops().last());
        // Near or past all rows: all of them, as the page is.
        if (count >= n * 9 / 10) return fromRows(s.html, s.rows, s.after);
        for (;;) {
            auto view = fromRows(s.html, s.rows.mid(0, count), s.after);
            if (!view || view->truncated() || count >= n) return view;
            count = std::min(n, std::max(count + 1, enough(count, view->pageTops().last())));
        }
    }
};

}  // namespace

std::unique_ptr<PagedPrintView> view(const PrintSource& source, const QString& title,
                                     const std::optional<QString>& footer, const QSizeF& pageSize,
                                     TnProgress& progress, bool adopt) {
    // What the worker uses of the process: made once, here on the main thread.
    PrintFonts::family();
    PrintFonts::layoutDevice();
    progress.setTotal(100);
    Maker maker{title, footer, pageSize, progress};
    switch (source.kind) {
    case PrintSource::Pdf:
        return std::make_unique<PagedPrintView>(source, title, footer, PagedPrintView::Copy, pageSize);
    case PrintSource::Attributed: {
        std::shared_ptr<QTextDocument> doc = !source.document ? std::make_shared<QTextDocument>()
                                             : adopt           ? source.document
                                                               : std::shared_ptr<QTextDocument>(source.document->clone());
        return maker.laidOut(doc, richTextShare);
    }
    case PrintSource::Html:
        return maker.capped(source);  // a page without rows is made whole
    }
    return nullptr;
}

}  // namespace PrintMaking
