#include "qan/notify/distributed_notification_center.h"

#include <atomic>
#include <cstdio>

#include "payload.h"
#include "registry.h"
#include "session_bus.h"

namespace qan::notify {

namespace internal {

struct DistributedRegistration : Registration<DistributedNotification> {
    DistributedRegistration(std::string name, DistributedObserver callback, dispatch::Queue& target)
        : Registration(std::move(name), std::move(callback)), queue(&target) {}

    dispatch::Queue* const queue;
};

}  // namespace internal

namespace {

// One line per process and cause, however many centres meet the problem.
void logOnce(std::atomic<bool>& said, const std::string& line) {
    if (said.exchange(true)) return;
    std::fprintf(stderr, "qan.notify: %s\n", line.c_str());
    std::fflush(stderr);
}

constexpr char kLocalOnly[] = "; distributed notifications stay in this process";

std::atomic<bool> saidNoBus{false};
std::atomic<bool> saidBusLost{false};

bool refuse(std::string problem, std::string* error) {
    if (error) *error = std::move(problem);
    return false;
}

}  // namespace

DistributedNotificationCenter::DistributedNotificationCenter()
    : registry_(std::make_shared<internal::Registry<internal::DistributedRegistration>>()) {
    std::string problem;
    bus_ = internal::SessionBus::connect(
        [this](std::string name, std::string userInfo) {
            deliverLocally({std::move(name), std::move(userInfo)});
        },
        [](const std::string& reason) { logOnce(saidBusLost, reason + kLocalOnly); }, problem);
    if (!bus_) logOnce(saidNoBus, problem + kLocalOnly);
}

DistributedNotificationCenter::~DistributedNotificationCenter() {
    bus_.reset();  // stops the bus thread before the observers go
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
    static DistributedNotificationCenter* const center = new DistributedNotificationCenter;
    return *center;
}

ObserverToken DistributedNotificationCenter::addObserver(std::string name,
                                                         DistributedObserver callback,
                                                         dispatch::Queue& queue) {
    if (name.empty() || !callback) return {};
    auto registration = std::make_shared<internal::DistributedRegistration>(
        std::move(name), std::move(callback), queue);
    registry_->add(registration);
    return ObserverToken(registry_, std::move(registration));
}

void DistributedNotificationCenter::removeObserver(ObserverToken& token) { token.reset(); }

bool DistributedNotificationCenter::post(const std::string& name, const std::string& userInfo,
                                         std::string* error) {
    if (auto problem = internal::problemWithName(name); !problem.empty())
        return refuse(std::move(problem), error);
    if (auto problem = internal::problemWithUserInfo(userInfo); !problem.empty())
        return refuse(std::move(problem), error);
    // A lost bus has been reported by the bus itself, and leaves local delivery as with none.
    if (bus_ && bus_->open()) {
        std::string problem;
        if (bus_->emit(name, userInfo, problem) == internal::SessionBus::EmitResult::Refused)
            return refuse(std::move(problem), error);
    }
    deliverLocally({name, userInfo});
    return true;
}

bool DistributedNotificationCenter::reachesOtherProcesses() const { return bus_ && bus_->open(); }

void DistributedNotificationCenter::deliverLocally(const DistributedNotification& notification) {
    for (auto& registration : registry_->observersOf(notification.name)) {
        registration->queue->async(
            [registration, notification] { registration->deliver(notification); });
    }
}

}  // namespace qan::notify
