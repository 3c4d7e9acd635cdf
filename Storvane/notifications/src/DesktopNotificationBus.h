#pragma once
// The desktop's notification service (org.freedesktop.Notifications) on the session bus: one
// connection, the calls the store makes and the clicks and closes it reports. The connection's
// thread (qan::notify::BusConnection) hands ActionInvoked and NotificationClosed of the
// service to the events; signals from any other sender are ignored.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <systemd/sd-bus.h>

#include "qan/notify/bus_connection.h"

namespace storvane::notifications {

class DesktopNotificationBus {
  public:
    struct Events {
        // Run on the bus thread.
        std::function<void(uint32_t id, const std::string& actionKey)> actionInvoked;
        std::function<void(uint32_t id, uint32_t reason)> closed;
    };

    struct Notice {
        std::string appName;
        std::string summary;
        std::string body;
        std::string soundName;  // empty: no sound hint
    };

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    // The action the service invokes when the notification itself is clicked.
    static constexpr const char* kDefaultAction = "default";

    // Null, with the reason in `error`, when no session bus can be reached.
    static std::unique_ptr<DesktopNotificationBus> connect(Events events, std::string& error);
    ~DesktopNotificationBus();
    DesktopNotificationBus(const DesktopNotificationBus&) = delete;
    DesktopNotificationBus& operator=(const DesktopNotificationBus&) = delete;

    // The service's name when it answers GetServerInformation.
    std::optional<std::string> serverName(std::string& error);
    // Shows the notice; `sent` runs with the service's id before any event of that id is
    // handed on. None, with the reason in `error`, when the service refused or did not answer.
    std::optional<uint32_t> notify(const Notice& notice, const std::function<void(uint32_t)>& sent,
                                   std::string& error);
    // False once the connection has broken.
    bool open() const { return connection_->open(); }

  private:
    DesktopNotificationBus(Events events, std::unique_ptr<qan::notify::BusConnection> connection);
    static int onActionInvoked(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onClosed(sd_bus_message* message, void* self, sd_bus_error* error);

    const Events events_;
    std::unique_ptr<qan::notify::BusConnection> connection_;
    sd_bus_slot* actionSlot_ = nullptr;
    sd_bus_slot* closedSlot_ = nullptr;
};

}  // namespace storvane::notifications
