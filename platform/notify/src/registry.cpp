#include "registry.h"

#include <algorithm>

namespace qan::notify::internal {

bool RegistrationBase::beginDelivery() {
    std::lock_guard lock(mutex_);
    if (!active_) return false;
    deliveringOn_.push_back(std::this_thread::get_id());
    return true;
}

void RegistrationBase::endDelivery() {
    std::lock_guard lock(mutex_);
    deliveringOn_.erase(
        std::find(deliveringOn_.begin(), deliveringOn_.end(), std::this_thread::get_id()));
    deliveryEnded_.notify_all();
}

void RegistrationBase::deactivate() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    active_ = false;
    // A callback that removes itself must not wait for itself.
    deliveryEnded_.wait(lock, [&] {
        return std::all_of(deliveringOn_.begin(), deliveringOn_.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

bool RegistrationBase::isActive() {
    std::lock_guard lock(mutex_);
    return active_;
}

}  // namespace qan::notify::internal
