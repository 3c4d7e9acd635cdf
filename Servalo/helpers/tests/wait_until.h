#pragma once
// Waits in the integration tests for what real processes and watches do. The bound lies far
// beyond any real run and only keeps a broken build from hanging the suite.

#include <chrono>
#include <thread>

#include "qan/dispatch/main_loop.h"

namespace servalo::helpers::fakes {

// Runs the main queue while waiting, for work that arrives there.
template <class Done>
bool pumpMainUntil(Done done) {
    for (int i = 0; i < 6000 && !done(); ++i) {
        qan::dispatch::mainLoop().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace servalo::helpers::fakes
