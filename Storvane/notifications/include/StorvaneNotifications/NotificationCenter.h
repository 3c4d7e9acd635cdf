#pragma once
// The store's desktop notifications: the desktop's notification service
// (org.freedesktop.Notifications on the session bus), a delay of the store's own before each
// one, and clicks routed back to the code that posted the notification.
//
//   NotificationCenter::shared().showNotificationWithTitle(
//       "预约游戏已上线", "点击查看", 3, nlohmann::json{{"pkg", "com.example.game"}},
//       [](const nlohmann::json& userInfo) { openGame(userInfo["pkg"]); });   // on a click
//   NotificationCenter::shared().setNotificationClickHandler([](auto& userInfo) { ... });
//   showQtNotification("标题", "内容", 0, "payload");                         // from C
//
// A notification is shown after its delay (0.5 s for a delay of 0 or less). Its click handler
// is kept from the moment the service accepted it until its first click, its user info until
// the service closes it; a click without a handler of its own goes to the fallback handler with
// the notification's user info. Only the service's own click reports count. Click and result
// handlers run on the main queue. "Permission" is the service answering: without
// one the failure is logged and handed to the result handler, and nothing is retried. Any
// thread may call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qan/dispatch/serial_queue.h"
#include "qan/error/qan_error.h"

namespace qan::dispatch {
class Timer;
}
namespace storvane::notifications {
class DesktopNotificationBus;
}

class NotificationCenter {
  public:
    static constexpr const char* kErrorDomain = "QANNotificationCenter";
    static constexpr double kMinimumDelaySeconds = 0.5;
    static constexpr const char* kQtIdentifier = "qt_notification";

    using UserInfo = nlohmann::json;  // an object, or null for none
    using ClickHandler = std::function<void(const UserInfo& userInfo)>;
    using ResultHandler = std::function<void(const std::optional<QANError>& error)>;

    // Created and set up (permission asked) on first use.
    static NotificationCenter& shared();

    NotificationCenter();
    // Leaves the bus; pending delays are cancelled.
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Asks whether the service answers, and logs the outcome.
    void requestAuthorization();
    // Whether the service answered the last time it was asked.
    bool isAuthorized() const { return authorized_; }

    void showNotificationWithTitle(const std::optional<std::string>& title,
                                   const std::optional<std::string>& content, double delaySeconds,
                                   const UserInfo& userInfo, ClickHandler clickHandler = nullptr,
                                   ResultHandler resultHandler = nullptr);
    // Strings are UTF-8 and may be null; the user info holds "identifier" and "payload" for
    // those given.
    void showNotificationForQt(const char* title, const char* content, const char* identifier,
                               int delaySeconds, const char* payload);

    ClickHandler notificationClickHandler() const;
    void setNotificationClickHandler(ClickHandler handler);

    // What the service reports, as its events arrive (also used by tests).
    void didReceiveNotificationResponse(uint32_t serviceId);
    void didCloseNotification(uint32_t serviceId);

    // Notifications not clicked yet whose entries are kept.
    size_t pendingCount() const;

  private:
    struct Pending {
        UserInfo userInfo;
        ClickHandler clickHandler;
    };

    std::string newIdentifier();
    // On the service queue.
    storvane::notifications::DesktopNotificationBus* bus(std::string& error);
    void deliver(const std::string& identifier, const std::string& title,
                 const std::string& content, const UserInfo& userInfo, ClickHandler clickHandler,
                 ResultHandler resultHandler);

    qan::dispatch::SerialQueue queue_{"com.qan.notificationCenter"};
    std::unique_ptr<storvane::notifications::DesktopNotificationBus> bus_;  // queue_ only
    std::atomic<bool> authorized_{false};
    // Shared with the bus thread, which must not reach a centre that is gone.
    struct State;
    std::shared_ptr<State> state_;
};

// Posts a notification with the identifier "qt_notification" through the shared centre.
extern "C" void showQtNotification(const char* title, const char* content, int delaySeconds,
                                   const char* payload);
