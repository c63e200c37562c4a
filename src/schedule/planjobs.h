#pragma once
// The threads that draw plan sheets, shared by every open sheet. The PDF library is asked whether
// to stop only between drawing operators, and a page made of one huge picture is one operator: a
// render once started runs to its end. So what keeps renders nobody waits for from costing is that
// they never start: a sheet runs one job at a time, in the order given; a newer set of renders
// replaces the sheet's waiting ones; a sheet let go of drops everything it has waiting; and only a
// few jobs run at once in the whole program, so sheets left in quick succession do not pile up
// renders that all run to their end. The threads are told to stop and joined when the application
// object goes away (at the latest when the program ends), so none runs while static objects are
// destroyed.
#include <deque>
#include <functional>
#include <memory>

class PlanJobs : public std::enable_shared_from_this<PlanJobs> {
public:
    enum class Kind { render, reload };

    // A sheet's queue.
    static std::shared_ptr<PlanJobs> make();
    // Adds a job; ignored once the queue is closed.
    void push(Kind kind, std::function<void()> job);
    // Drops the renders waiting (a reload of the file still runs).
    void dropRenders();
    // Drops everything waiting, and nothing pushed later runs; a job under way runs to its end.
    void close();

    // Renders of every sheet: running now, the most at once since resetLoad(), started since then.
    struct Load {
        int running = 0;
        int mostAtOnce = 0;
        int started = 0;
    };
    static Load load();
    static void resetLoad();
    // Tells the threads to stop and waits for them; a later job starts them again.
    static void stopAll();

private:
    PlanJobs() = default;
    friend struct PlanJobsPool;
    // Guarded by the pool's lock.
    std::deque<std::pair<Kind, std::function<void()>>> queue_;
    bool running_ = false;
    bool listed_ = false;  // waiting in the pool's list of queues with work
    bool closed_ = false;
};
