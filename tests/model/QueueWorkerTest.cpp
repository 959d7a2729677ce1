#include "model/QueueWorker.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <semaphore>

namespace loomia {
namespace {

TEST(QueueWorker, JoinsAFinishedRunAndDetachesOneThatOutlastsTheLimit) {
    QueueWorker worker;
    EXPECT_TRUE(worker.finish(std::chrono::milliseconds(0))) << "nothing to wait for";

    std::promise<void> ran;
    worker.launch([&ran] { ran.set_value(); });
    ran.get_future().wait();
    EXPECT_TRUE(worker.finish(std::chrono::seconds(5)));

    // Work that does not end in time keeps only what it owns.
    auto release = std::make_shared<std::binary_semaphore>(0);
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> endedLater = ended->get_future();
    worker.launch([release, ended] {
        release->acquire();
        ended->set_value();
    });
    EXPECT_FALSE(worker.finish(std::chrono::milliseconds(20)));
    release->release();
    EXPECT_EQ(endedLater.wait_for(std::chrono::seconds(5)), std::future_status::ready);

    // The worker is usable again, and its destructor waits for the last run.
    std::promise<void> again;
    worker.launch([&again] { again.set_value(); });
    again.get_future().wait();
}

} // namespace
} // namespace loomia
