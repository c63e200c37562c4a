#include "records/panels_thumbs.h"
#include "records/panels_widgets.h"
#include "output/picturereader.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Panels {

QString thumbKey(const QString& path, const QSize& box)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return {};
    return path + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
           QString::number(info.size()) + QLatin1Char('|') + QString::number(box.width()) + QLatin1Char('x') +
           QString::number(box.height());
}

bool refusalOfTheFile(const QString& why)
{
    // What the file is: it changes only when the file does.
    if (why == QLatin1String("damaged or incomplete") || why == QLatin1String("not a picture") ||
        why == QLatin1String("empty") || why == QLatin1String("not a file") || why.startsWith(QLatin1String("larger than ")))
        return true;
    // Too large, from its header or past the reader's memory or processor time; not a read that the
    // clock ran out on, which a busy machine makes of any picture.
    return why.startsWith(QLatin1String("too large")) && !why.contains(QLatin1String("not read within"));
}

struct ThumbPool {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<ThumbJobs>> ready;  // strips with something waiting, in turn
    std::thread thread;
    bool stopping = false;
    std::atomic<bool> halt{false};  // ends the wait for a picture the thread is reading
    const ThumbJobs* reading = nullptr;  // the strip whose picture is being read
    QCoreApplication* stopsWith = nullptr;  // the application whose end stops the thread

    ~ThumbPool() { stop(); }

    static ThumbPool& get()
    {
        static ThumbPool pool;
        return pool;
    }

    // With the lock held: lists a strip that has something waiting, and starts the thread.
    void list(const std::shared_ptr<ThumbJobs>& q)
    {
        if (stopping || q->listed_ || q->closed_ || q->waiting_.empty())
            return;
        q->listed_ = true;
        ready.push_back(q);
        if (!thread.joinable()) {
            halt = false;
            thread = std::thread([this] {
                const PictureReader::StopReadingWhen stops(halt);
                loop();
            });
            QCoreApplication* app = QCoreApplication::instance();
            if (app && stopsWith != app) {
                stopsWith = app;
                qAddPostRoutine(&ThumbJobs::stopAll);
            }
        }
        cv.notify_one();
    }

    void loop()
    {
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            cv.wait(l, [this] { return stopping || !ready.empty(); });
            if (stopping)
                return;
            const std::shared_ptr<ThumbJobs> q = std::move(ready.front());
            ready.pop_front();
            q->listed_ = false;
            if (q->closed_ || q->waiting_.empty())
                continue;
            const ThumbJobs::Ask ask = std::move(q->waiting_.front());
            q->waiting_.pop_front();
            reading = q.get();
            halt = false;
            l.unlock();
            ThumbJobs::Read read = readOne(ask);
            l.lock();
            reading = nullptr;
            q->pending_.removeOne(ask.key);
            if (!q->closed_)
                q->done_.push_back(std::move(read));
            list(q);  // behind the other strips waiting
        }
    }

    static ThumbJobs::Read readOne(const ThumbJobs::Ask& ask)
    {
        ThumbJobs::Read read{ask.key, ask.box, {}, false};
        QString why;
        read.image = readThumbnail(ask.path, ask.box, &why);
        // A file replaced while it was read: what was read may be the new file's, and is shown for
        // neither; the strip asks again for the file as it is.
        if (thumbKey(ask.path, ask.box) != ask.key)
            read.image = QImage();
        else
            read.ofTheFile = !read.image.isNull() || refusalOfTheFile(why);
        return read;
    }

    void stop()
    {
        std::thread joining;
        {
            std::lock_guard<std::mutex> l(m);
            stopping = true;
            halt = true;
            for (const std::shared_ptr<ThumbJobs>& q : ready)
                q->listed_ = false;
            ready.clear();
            joining.swap(thread);
        }
        cv.notify_all();
        if (joining.joinable())
            joining.join();
        std::lock_guard<std::mutex> l(m);
        stopping = false;
    }
};

std::shared_ptr<ThumbJobs> ThumbJobs::make() { return std::shared_ptr<ThumbJobs>(new ThumbJobs); }

void ThumbJobs::ask(const QString& key, const QString& path, const QSize& box)
{
    ThumbPool& pool = ThumbPool::get();
    std::lock_guard<std::mutex> l(pool.m);
    if (closed_ || key.isEmpty() || pending_.contains(key))
        return;
    pending_.append(key);
    waiting_.push_back({key, path, box});
    pool.list(shared_from_this());
}

std::vector<ThumbJobs::Read> ThumbJobs::take()
{
    std::vector<Read> out;
    std::lock_guard<std::mutex> l(ThumbPool::get().m);
    out.swap(done_);
    return out;
}

bool ThumbJobs::busy() const
{
    std::lock_guard<std::mutex> l(ThumbPool::get().m);
    return !pending_.isEmpty() || !done_.empty();
}

void ThumbJobs::drop(const QString& key)
{
    std::lock_guard<std::mutex> l(ThumbPool::get().m);
    const auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Ask& a) { return a.key == key; });
    if (it == waiting_.end())
        return;  // being read, or read: it runs to its end
    waiting_.erase(it);
    pending_.removeOne(key);
}

void ThumbJobs::close()
{
    std::deque<Ask> dropped;
    std::vector<Read> unread;
    std::lock_guard<std::mutex> l(ThumbPool::get().m);
    closed_ = true;
    // The picture being read for this strip is read for nobody now: its reader is ended.
    if (ThumbPool::get().reading == this)
        ThumbPool::get().halt = true;
    dropped.swap(waiting_);
    unread.swap(done_);
    pending_.clear();
}

void ThumbJobs::stopAll() { ThumbPool::get().stop(); }

}  // namespace Panels
