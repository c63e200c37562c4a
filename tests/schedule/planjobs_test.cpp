// The plan sheets' render threads: stopping them while a sheet's job runs.
#include "schedule/planjobs.h"
#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

// A sheet whose job ends while the threads are being stopped keeps its other jobs; a later job of
// that sheet starts the threads again and they all run, in order.
TEST(PlanJobs, ASheetWhoseJobEndsDuringTheStopRunsItsLaterJobs)
{
    const std::shared_ptr<PlanJobs> sheet = PlanJobs::make();
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> waitingRan, laterRan;
    sheet->push(PlanJobs::Kind::render, [&started, released] {
        started.set_value();
        released.wait();
    });
    sheet->push(PlanJobs::Kind::render, [&waitingRan] { waitingRan.set_value(); });
    started.get_future().wait();

    // The stop waits for the job under way; the job ends while the stop is under way.
    std::thread stopper([] { PlanJobs::stopAll(); });
    std::this_thread::sleep_for(50ms);
    release.set_value();
    stopper.join();

    sheet->push(PlanJobs::Kind::render, [&laterRan] { laterRan.set_value(); });
    EXPECT_EQ(waitingRan.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(laterRan.get_future().wait_for(5s), std::future_status::ready);
    sheet->close();
    PlanJobs::stopAll();
}
