#pragma once
// Notifications between the processes of one user, carried as signals on the D-Bus session
// bus.
//
//   auto& center = qan::notify::DistributedNotificationCenter::defaultCenter();
//   auto token = center.addObserver("com.velmora.qanmac.login.update",
//                                   [](const qan::notify::DistributedNotification& n) {
//                                       auto info = nlohmann::json::parse(n.userInfo);
//                                       ...
//                                   });                    // runs on the main queue
//   std::string error;
//   if (!center.post("com.velmora.qanmac.login.update",
//                    R"({"eventName":"login","processName":"Storvane","pid":4242})", &error))
//       log(error);
//
// User information is a JSON object text (or "" for none), passed on as posted. A post
// reaches the observers in this process and in every other process of the same user on the
// same session bus; signals from processes of other users are dropped, and so is a signal
// whose sender has already left the bus, since its user can no longer be checked. A process
// without a session bus says so once on standard error and delivers in this process only.
//
// Each observer runs on the queue it gave (the main queue by default), which must outlive the
// token. Once the token is reset, the callback does not start again.

#include <functional>
#include <memory>
#include <string>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/queue.h"
#include "qan/notify/observer_token.h"

namespace qan::notify {

struct DistributedNotification {
    std::string name;
    std::string userInfo;  // a JSON object text, or empty
};

using DistributedObserver = std::function<void(const DistributedNotification&)>;

namespace internal {
template <class Reg>
class Registry;
struct DistributedRegistration;
class SessionBus;
}  // namespace internal

class DistributedNotificationCenter {
  public:
    // Connects to the session bus the environment names now (DBUS_SESSION_BUS_ADDRESS, else
    // $XDG_RUNTIME_DIR/bus); once it returns, signals that other processes post are received.
    DistributedNotificationCenter();
    ~DistributedNotificationCenter();
    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

    // The process-wide centre, connected on first use; never destroyed.
    static DistributedNotificationCenter& defaultCenter();

    // An empty name or an empty callback gives an empty token and registers nothing.
    [[nodiscard]] ObserverToken addObserver(std::string name, DistributedObserver callback,
                                            dispatch::Queue& queue = dispatch::mainQueue());
    void removeObserver(ObserverToken& token);

    // False, with the reason in `error` when given, and delivered nowhere, for a name that is
    // empty or not UTF-8, user information that is neither "" nor a JSON object text, or a
    // signal the bus refuses. Returns once the signal has been handed to the bus.
    [[nodiscard]] bool post(const std::string& name, const std::string& userInfo = {},
                            std::string* error = nullptr);

    // Whether posts reach other processes: false without a session bus or after losing it.
    bool reachesOtherProcesses() const;

  private:
    void deliverLocally(const DistributedNotification& notification);

    std::shared_ptr<internal::Registry<internal::DistributedRegistration>> registry_;
    std::unique_ptr<internal::SessionBus> bus_;  // null without a session bus
};

}  // namespace qan::notify
