#include "qan/notify/notification_center.h"

#include "registry.h"

namespace qan::notify {

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        registry_ = std::move(other.registry_);
        registration_ = std::move(other.registration_);
    }
    return *this;
}

void ObserverToken::reset() {
    auto registration = std::move(registration_);
    auto registry = registry_.lock();
    registry_.reset();
    if (!registration) return;
    if (registry)
        registry->remove(registration);
    else
        registration->deactivate();
}

bool ObserverToken::active() const { return registration_ && registration_->isActive(); }

NotificationCenter::NotificationCenter() : registry_(std::make_shared<internal::Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers in static objects may unregister during exit.
    static NotificationCenter* const center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, Observer callback) {
    if (name.empty() || !callback) return {};
    auto registration = registry_->add(std::move(name), std::move(callback));
    return ObserverToken(registry_, std::move(registration));
}

void NotificationCenter::removeObserver(ObserverToken& token) { token.reset(); }

void NotificationCenter::post(std::string name, std::any object, UserInfo userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) { registry_->post(notification); }

}  // namespace qan::notify
