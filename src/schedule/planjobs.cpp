#include "schedule/planjobs.h"
#include <QCoreApplication>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Two: a sheet just opened still starts at once after one heavy sheet left behind; more would
// only let sheets left behind take more of the processor.
constexpr size_t kThreads = 2;
}  // namespace

struct PlanJobsPool {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<PlanJobs>> ready;  // queues with a job waiting and none running
    std::vector<std::thread> threads;
    bool stopping = false;
    PlanJobs::Load load;
    QCoreApplication* stopsWith = nullptr;  // the application whose end stops the threads

    ~PlanJobsPool() { stop(); }

    static PlanJobsPool& get()
    {
        static PlanJobsPool pool;
        return pool;
    }

    // With the lock held: lists a queue that has work and nothing running, and starts the threads.
    // While they are being stopped nothing is listed (stop() lets go of the list): a queue whose job
    // ends then keeps its waiting jobs unlisted, and its next job lists it and starts the threads.
    void list(const std::shared_ptr<PlanJobs>& q)
    {
        if (stopping || q->running_ || q->listed_ || q->closed_ || q->queue_.empty())
            return;
        q->listed_ = true;
        ready.push_back(q);
        if (threads.size() < kThreads) {
            threads.emplace_back([this] { loop(); });
            QCoreApplication* app = QCoreApplication::instance();
            if (app && stopsWith != app) {
                stopsWith = app;
                qAddPostRoutine(&PlanJobs::stopAll);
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
            const std::shared_ptr<PlanJobs> q = std::move(ready.front());
            ready.pop_front();
            q->listed_ = false;
            if (q->closed_ || q->queue_.empty())
                continue;
            auto [kind, job] = std::move(q->queue_.front());
            q->queue_.pop_front();
            q->running_ = true;
            const bool render = kind == PlanJobs::Kind::render;
            if (render) {
                ++load.started;
                load.mostAtOnce = std::max(load.mostAtOnce, ++load.running);
            }
            l.unlock();
            job();
            job = nullptr;  // what it holds (perhaps the library's document) is freed here, unlocked
            l.lock();
            if (render)
                --load.running;
            q->running_ = false;
            list(q);
        }
    }

    void stop()
    {
        std::vector<std::thread> joining;
        {
            std::lock_guard<std::mutex> l(m);
            stopping = true;
            for (const std::shared_ptr<PlanJobs>& q : ready)
                q->listed_ = false;
            ready.clear();
            joining.swap(threads);
        }
        cv.notify_all();
        for (std::thread& t : joining)
            t.join();
        std::lock_guard<std::mutex> l(m);
        stopping = false;
    }
};

std::shared_ptr<PlanJobs> PlanJobs::make() { return std::shared_ptr<PlanJobs>(new PlanJobs); }

void PlanJobs::push(Kind kind, std::function<void()> job)
{
    PlanJobsPool& pool = PlanJobsPool::get();
    std::lock_guard<std::mutex> l(pool.m);
    if (closed_)
        return;
    queue_.emplace_back(kind, std::move(job));
    pool.list(shared_from_this());
}

void PlanJobs::dropRenders()
{
    std::deque<std::pair<Kind, std::function<void()>>> dropped;
    std::lock_guard<std::mutex> l(PlanJobsPool::get().m);
    const auto renders = std::stable_partition(queue_.begin(), queue_.end(),
                                               [](const auto& j) { return j.first != Kind::render; });
    std::move(renders, queue_.end(), std::back_inserter(dropped));
    queue_.erase(renders, queue_.end());
}

void PlanJobs::close()
{
    std::deque<std::pair<Kind, std::function<void()>>> dropped;
    std::lock_guard<std::mutex> l(PlanJobsPool::get().m);
    closed_ = true;
    dropped.swap(queue_);
}

PlanJobs::Load PlanJobs::load()
{
    PlanJobsPool& pool = PlanJobsPool::get();
    std::lock_guard<std::mutex> l(pool.m);
    return pool.load;
}

void PlanJobs::resetLoad()
{
    PlanJobsPool& pool = PlanJobsPool::get();
    std::lock_guard<std::mutex> l(pool.m);
    pool.load.mostAtOnce = pool.load.running;
    pool.load.started = 0;
}

void PlanJobs::stopAll() { PlanJobsPool::get().stop(); }
