#pragma once
// What callbacks on other threads saw, with a wait for a condition over it.
//
//   piplet::testing::EventRecorder<std::string> payloads;
//   client.setMessageCallback([&](const std::string& p) { payloads.push(p); });
//   ASSERT_TRUE(payloads.waitFor([](auto& seen) { return seen.size() >= 2; }));

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace piplet::testing {

// Long enough for the slowest path a test waits on (a reconnection after a 6 s time-out
// under a sanitizer); a wait that runs out means the awaited thing never happened.
inline constexpr std::chrono::seconds kPatience{40};

template <typename T>
class EventRecorder {
  public:
    void push(T value) {
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(std::move(value));
        }
        condition_.notify_all();
    }

    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds patience = kPatience) {
        std::unique_lock lock(mutex_);
        return condition_.wait_for(lock, patience, [&] { return predicate(seen_); });
    }

    std::vector<T> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::vector<T> seen_;
};

}  // namespace piplet::testing
