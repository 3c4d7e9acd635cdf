#include "StorvaneNotifications/NotificationCenter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "DesktopNotificationBus.h"
#include "StoreLog.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/timer.h"

using storvane::notifications::DesktopNotificationBus;

namespace {

constexpr const char* kTag = "NotificationCenter";
constexpr const char* kAppName = "Qandor";
constexpr const char* kDefaultSound = "message-new-instant";

void onMain(std::function<void()> task) { qan::dispatch::mainQueue().async(std::move(task)); }

}  // namespace

// What the centre, its timers and the bus thread share.
struct NotificationCenter::State {
    struct Shown {
        std::string identifier;
        UserInfo userInfo;
    };

    std::mutex mutex;
    std::map<std::string, Pending> pending;  // by identifier, until clicked
    std::map<uint32_t, Shown> shown;         // by the service's id, until closed
    std::map<std::string, std::unique_ptr<qan::dispatch::Timer>> delays;  // by identifier
    ClickHandler fallback;
    bool closing = false;

    bool inUse(const std::string& identifier) const {
        if (pending.count(identifier) || delays.count(identifier)) return true;
        for (const auto& [id, entry] : shown) {
            if (entry.identifier == identifier) return true;
        }
        return false;
    }
};

NotificationCenter& NotificationCenter::shared() {
    // Lives with the process: the bus thread may report until the very end.
    static NotificationCenter* center = [] {
        auto* made = new NotificationCenter();
        made->requestAuthorization();
        return made;
    }();
    return *center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() {
    std::map<std::string, std::unique_ptr<qan::dispatch::Timer>> delays;
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        delays.swap(state_->delays);
    }
    delays.clear();  // cancels, and waits for a delay that is ending right now
    queue_.sync([this] { bus_.reset(); });
}

DesktopNotificationBus* NotificationCenter::bus(std::string& error) {
    if (bus_ && bus_->open()) return bus_.get();
    bus_.reset();
    std::weak_ptr<State> weak = state_;
    DesktopNotificationBus::Events events;
    events.actionInvoked = [this, weak](uint32_t id, const std::string&) {
        if (weak.expired()) return;
        onMain([this, weak, id] {
            if (weak.lock()) didReceiveNotificationResponse(id);
        });
    };
    events.closed = [this, weak](uint32_t id, uint32_t) {
        if (weak.expired()) return;
        onMain([this, weak, id] {
            if (weak.lock()) didCloseNotification(id);
        });
    };
    bus_ = DesktopNotificationBus::connect(std::move(events), error);
    return bus_.get();
}

void NotificationCenter::requestAuthorization() {
    queue_.async([this] {
        std::string error;
        DesktopNotificationBus* service = bus(error);
        const bool answered = service && service->serverName(error);
        authorized_ = answered;
        if (answered) {
            STORE_LOG_INFO(kTag, "[通知中心] 通知权限已授权");
        } else {
            STORE_LOG_WARN(kTag, "[通知中心] 通知权限未开启，将无法显示系统通知（error=%@）",
                           error.c_str());
        }
    });
}

std::string NotificationCenter::newIdentifier() {
    static std::mutex mutex;
    static std::mt19937 random(std::random_device{}());
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::lock_guard lock(mutex);
    for (;;) {
        char text[64];
        std::snprintf(text, sizeof text, "notify_%.0f_%d", std::round(now),
                      static_cast<int>(random() % 1000));
        // Two notifications of one second could draw the same number: one would take the
        // other's click handler.
        std::lock_guard stateLock(state_->mutex);
        if (!state_->inUse(text)) return text;
    }
}

void NotificationCenter::showNotificationWithTitle(const std::optional<std::string>& title,
                                                   const std::optional<std::string>& content,
                                                   double delaySeconds, const UserInfo& userInfo,
                                                   ClickHandler clickHandler,
                                                   ResultHandler resultHandler) {
    const std::string identifier = newIdentifier();
    const double delay = delaySeconds > 0 ? delaySeconds : kMinimumDelaySeconds;
    auto timer = std::make_unique<qan::dispatch::Timer>(
        queue_,
        std::chrono::duration_cast<qan::dispatch::Duration>(std::chrono::duration<double>(delay)),
        qan::dispatch::Duration::zero(),
        [this, identifier, title = title.value_or(""), content = content.value_or(""), userInfo,
         clickHandler = std::move(clickHandler), resultHandler = std::move(resultHandler)] {
            std::unique_ptr<qan::dispatch::Timer> done;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->closing) return;
                auto found = state_->delays.find(identifier);
                if (found != state_->delays.end()) {
                    done = std::move(found->second);
                    state_->delays.erase(found);
                }
            }
            deliver(identifier, title, content, userInfo, clickHandler, resultHandler);
        });
    qan::dispatch::Timer* armed = timer.get();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing) return;
        state_->delays[identifier] = std::move(timer);
    }
    armed->start();
}

void NotificationCenter::deliver(const std::string& identifier, const std::string& title,
                                 const std::string& content, const UserInfo& userInfo,
                                 ClickHandler clickHandler, ResultHandler resultHandler) {
    std::string error;
    std::optional<uint32_t> id;
    if (DesktopNotificationBus* service = bus(error)) {
        id = service->notify(
            {kAppName, title, content, kDefaultSound},
            [this, &identifier, &userInfo, &clickHandler](uint32_t serviceId) {
                std::lock_guard lock(state_->mutex);
                state_->shown[serviceId] = {identifier, userInfo};
                state_->pending[identifier] = {userInfo, clickHandler};
            },
            error);
    }
    std::optional<QANError> failure;
    if (id) {
        STORE_LOG_INFO(kTag, "[通知中心] 通知已添加，identifier: %@", identifier.c_str());
    } else {
        STORE_LOG_ERROR(kTag, "[通知中心] 通知注册失败：%@", error.c_str());
        failure = QANError{kErrorDomain, -1, error};
    }
    if (resultHandler) onMain([resultHandler, failure] { resultHandler(failure); });
}

void NotificationCenter::showNotificationForQt(const char* title, const char* content,
                                               const char* identifier, int delaySeconds,
                                               const char* payload) {
    UserInfo userInfo = UserInfo::object();
    if (identifier) userInfo["identifier"] = identifier;
    if (payload) userInfo["payload"] = payload;
    showNotificationWithTitle(title ? std::string(title) : std::string(),
                              content ? std::string(content) : std::string(), delaySeconds,
                              userInfo);
}

NotificationCenter::ClickHandler NotificationCenter::notificationClickHandler() const {
    std::lock_guard lock(state_->mutex);
    return state_->fallback;
}

void NotificationCenter::setNotificationClickHandler(ClickHandler handler) {
    std::lock_guard lock(state_->mutex);
    state_->fallback = std::move(handler);
}

void NotificationCenter::didReceiveNotificationResponse(uint32_t serviceId) {
    std::string identifier;
    UserInfo userInfo;
    ClickHandler handler;
    {
        std::lock_guard lock(state_->mutex);
        auto shown = state_->shown.find(serviceId);
        if (shown == state_->shown.end()) return;  // not one of ours, or closed already
        identifier = shown->second.identifier;
        userInfo = shown->second.userInfo;
        if (auto kept = state_->pending.find(identifier); kept != state_->pending.end()) {
            handler = std::move(kept->second.clickHandler);
            state_->pending.erase(kept);
        }
        if (!handler) handler = state_->fallback;
    }
    STORE_LOG_INFO(kTag, "[通知中心] 通知被点击，identifier: %@", identifier.c_str());
    if (handler) handler(userInfo.is_object() ? userInfo : UserInfo::object());
}

void NotificationCenter::didCloseNotification(uint32_t serviceId) {
    // A closed notification can no longer be clicked: what was kept for it goes.
    std::lock_guard lock(state_->mutex);
    auto shown = state_->shown.find(serviceId);
    if (shown == state_->shown.end()) return;
    state_->pending.erase(shown->second.identifier);
    state_->shown.erase(shown);
}

size_t NotificationCenter::pendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->pending.size();
}

extern "C" void showQtNotification(const char* title, const char* content, int delaySeconds,
                                   const char* payload) {
    NotificationCenter::shared().showNotificationForQt(
        title, content, NotificationCenter::kQtIdentifier, delaySeconds, payload);
}
