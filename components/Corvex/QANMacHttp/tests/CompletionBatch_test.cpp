// Completions handed to a queue in batches.

#include "CompletionBatch.h"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qan/dispatch/main_loop.h"

namespace {

TEST(QANMacHttpCompletionBatch, RunsEveryTaskInOrderOnTheQueue) {
    auto& loop = qan::dispatch::mainLoop();
    loop.runUntilIdle();
    qanmac_http::CompletionBatch batch(qan::dispatch::mainQueue());
    std::vector<std::string> ran;  // main thread only
    bool onLoop = true;
    auto record = [&](std::string name) {
        return [&, name] {
            onLoop = onLoop && loop.isCurrent();
            ran.push_back(name);
        };
    };
    // From another thread, as the session's worker hands them over; one task throws.
    std::thread worker([&] {
        batch.add(record("a"));
        batch.add([] { throw std::runtime_error("listener failed"); });
        batch.add(record("b"));
    });
    worker.join();
    loop.runUntilIdle();
    batch.add(record("c"));  // after a drain: a new one
    loop.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(onLoop);
}

}  // namespace
