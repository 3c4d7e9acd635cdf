#pragma once
// Waits for a condition that another thread or process makes true, with a bound far above what
// a healthy run needs, so a test that waits fails with its own message instead of hanging.
//
//   ASSERT_TRUE(qan::testsupport::eventually([&] { return done.load(); }))
//       << "the worker never finished";

#include <chrono>
#include <functional>
#include <thread>

namespace qan::testsupport {

inline constexpr std::chrono::seconds kEventuallyBound{20};

// False when the condition did not hold within `bound`; it is checked once more at the end.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = kEventuallyBound,
                       std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return condition();
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace qan::testsupport
