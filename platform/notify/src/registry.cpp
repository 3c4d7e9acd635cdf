#include "registry.h"

#include <algorithm>

namespace qan::notify::internal {

void Registration::deliver(const Notification& notification) {
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(mutex);
        if (!active) return;
        deliveringOn.push_back(self);
    }
    try {
        callback(notification);
    } catch (...) {
        // One failing observer must not keep the notification from the others.
    }
    std::lock_guard lock(mutex);
    deliveringOn.erase(std::find(deliveringOn.begin(), deliveringOn.end(), self));
    deliveryEnded.notify_all();
}

void Registration::deactivate() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex);
    active = false;
    // A callback that removes itself must not wait for itself.
    deliveryEnded.wait(lock, [&] {
        return std::all_of(deliveringOn.begin(), deliveringOn.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

bool Registration::isActive() {
    std::lock_guard lock(mutex);
    return active;
}

std::shared_ptr<Registration> Registry::add(std::string name, Observer callback) {
    auto registration = std::make_shared<Registration>(name, std::move(callback));
    std::lock_guard lock(mutex_);
    observers_[std::move(name)].push_back(registration);
    return registration;
}

void Registry::remove(const std::shared_ptr<Registration>& registration) {
    {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(registration->name);
        if (it != observers_.end()) {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), registration), list.end());
            if (list.empty()) observers_.erase(it);
        }
    }
    registration->deactivate();
}

void Registry::post(const Notification& notification) {
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(notification.name);
        if (it == observers_.end()) return;
        targets = it->second;
    }
    for (const auto& registration : targets) registration->deliver(notification);
}

}  // namespace qan::notify::internal
