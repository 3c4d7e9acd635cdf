#pragma once
// A value read and written as a whole from any thread.

#include <mutex>
#include <utility>

namespace ferrant {

template <class T>
class FRGuarded {
  public:
    FRGuarded() = default;
    explicit FRGuarded(T value) : value_(std::move(value)) {}

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Read-modify-write in one step.
    template <class F>
    void modify(F&& change) {
        std::lock_guard lock(mutex_);
        change(value_);
    }

  private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace ferrant
