#include "qan/notify/notification_center.h"

#include "registry.h"

namespace qan::notify {

NotificationCenter::NotificationCenter()
    : registry_(std::make_shared<internal::Registry<internal::Registration<Notification>>>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers in static objects may unregister during exit.
    static NotificationCenter* const center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, Observer callback) {
    if (name.empty() || !callback) return {};
    auto registration = std::make_shared<internal::Registration<Notification>>(std::move(name),
                                                                               std::move(callback));
    registry_->add(registration);
    return ObserverToken(registry_, std::move(registration));
}

void NotificationCenter::removeObserver(ObserverToken& token) { token.reset(); }

void NotificationCenter::post(std::string name, std::any object, UserInfo userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    for (const auto& registration : registry_->observersOf(notification.name))
        registration->deliver(notification);
}

}  // namespace qan::notify
