/*
 * Drives ManualMainQueue by hand: post queues work from any thread, and postDelayed holds work
 * until advance moves the queue's own clock far enough. drain runs what is due and returns how
 * many ran. drainUntil keeps draining until its condition holds or the real time limit passes.
 */
#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <thread>

using namespace loomia;
using namespace std::chrono_literals;

TEST(ManualMainQueue, KeepsOrderAcrossThreadsAndDelays) {
    ManualMainQueue queue;
    std::vector<int> seen;
    queue.postDelayed(20ms, [&] { seen.push_back(4); });
    queue.postDelayed(10ms, [&] { seen.push_back(3); });
    std::thread worker([&] {
        for (int i = 0; i < 2; ++i) {
            queue.post([&seen, i] { seen.push_back(i + 1); });
        }
    });
    worker.join();
    // The delayed tasks are not due yet, so only the two posted from the worker run, in posting
    // order.
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    queue.advance(15ms);
    queue.drain();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // At 20ms in total the second delayed task is due, and it runs before the task posted after
    // the advance.
    queue.advance(5ms);
    queue.post([&] { seen.push_back(5); });
    queue.drain();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(ManualMainQueue, DrainUntilWaitsForAWorker) {
    ManualMainQueue queue;
    bool finished = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(30ms);
        queue.post([&] { finished = true; });
    });
    EXPECT_TRUE(queue.drainUntil([&] { return finished; }, 5s));
    worker.join();
    // False means the limit ran out before the condition held.
    EXPECT_FALSE(queue.drainUntil([] { return false; }, 20ms));
}
