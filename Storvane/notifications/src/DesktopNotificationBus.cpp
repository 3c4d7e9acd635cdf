#include "DesktopNotificationBus.h"

#include <cstring>

namespace storvane::notifications {

namespace {

// A service that does not answer within this time counts as not there.
constexpr uint64_t kCallTimeoutUsec = 5'000'000;

std::string describe(const sd_bus_error& error, int r) {
    if (error.message) return std::string(error.name ? error.name : "") + ": " + error.message;
    return std::strerror(-r);
}

// Frees what a call leaves behind.
struct CallResult {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    ~CallResult() {
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }
};

// Calls `method` of the service with what `append` adds; the answer in `call`.
int callService(sd_bus* bus, const char* method, const std::function<int(sd_bus_message*)>& append,
                CallResult& call) {
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus, &m, DesktopNotificationBus::kService,
                                           DesktopNotificationBus::kPath,
                                           DesktopNotificationBus::kInterface, method);
    if (r >= 0 && append) r = append(m);
    if (r >= 0) r = sd_bus_call(bus, m, kCallTimeoutUsec, &call.error, &call.reply);
    sd_bus_message_unref(m);
    return r;
}

int appendNotice(sd_bus_message* m, const DesktopNotificationBus::Notice& notice) {
    int r = sd_bus_message_append(m, "susss", notice.appName.c_str(), uint32_t{0}, "",
                                  notice.summary.c_str(), notice.body.c_str());
    if (r < 0) return r;
    // A click on the notification itself invokes the default action.
    r = sd_bus_message_append(m, "as", 2, DesktopNotificationBus::kDefaultAction, "");
    if (r < 0) return r;
    r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r < 0) return r;
    if (!notice.soundName.empty()) {
        r = sd_bus_message_append(m, "{sv}", "sound-name", "s", notice.soundName.c_str());
        if (r < 0) return r;
    }
    r = sd_bus_message_close_container(m);
    if (r < 0) return r;
    return sd_bus_message_append(m, "i", int32_t{-1});
}

}  // namespace

std::unique_ptr<DesktopNotificationBus> DesktopNotificationBus::connect(Events events,
                                                                        std::string& error) {
    auto connection = qan::notify::BusConnection::openUserBus(nullptr, error);
    if (!connection) return nullptr;
    std::unique_ptr<DesktopNotificationBus> session(
        new DesktopNotificationBus(std::move(events), std::move(connection)));
    // Only the service's own signals: the bus matches the sender to the name's owner.
    const int r = session->connection_->withBus([&](sd_bus* bus) {
        int result = sd_bus_match_signal(bus, &session->actionSlot_, kService, kPath, kInterface,
                                         "ActionInvoked", &DesktopNotificationBus::onActionInvoked,
                                         session.get());
        if (result >= 0) {
            result = sd_bus_match_signal(bus, &session->closedSlot_, kService, kPath, kInterface,
                                         "NotificationClosed", &DesktopNotificationBus::onClosed,
                                         session.get());
        }
        return result;
    });
    if (r < 0) {
        error = std::string("cannot subscribe on the D-Bus session bus: ") + std::strerror(-r);
        return nullptr;
    }
    session->connection_->start();
    return session;
}

DesktopNotificationBus::DesktopNotificationBus(
    Events events, std::unique_ptr<qan::notify::BusConnection> connection)
    : events_(std::move(events)), connection_(std::move(connection)) {}

DesktopNotificationBus::~DesktopNotificationBus() {
    connection_->stop();
    sd_bus_slot_unref(actionSlot_);
    sd_bus_slot_unref(closedSlot_);
}

std::optional<std::string> DesktopNotificationBus::serverName(std::string& error) {
    CallResult call;
    const char* name = nullptr;
    const int r = connection_->withBus([&](sd_bus* bus) {
        int result = callService(bus, "GetServerInformation", nullptr, call);
        const char *vendor = nullptr, *version = nullptr, *specVersion = nullptr;
        if (result >= 0) {
            result =
                sd_bus_message_read(call.reply, "ssss", &name, &vendor, &version, &specVersion);
        }
        if (result < 0 && sd_bus_is_open(bus) <= 0)
            connection_->markLost(describe(call.error, result));
        return result;
    });
    if (r < 0) {
        error = describe(call.error, r);
        return std::nullopt;
    }
    return std::string(name ? name : "");
}

std::optional<uint32_t> DesktopNotificationBus::notify(const Notice& notice,
                                                       const std::function<void(uint32_t)>& sent,
                                                       std::string& error) {
    CallResult call;
    uint32_t id = 0;
    const int r = connection_->withBus([&](sd_bus* bus) {
        int result = callService(
            bus, "Notify", [&notice](sd_bus_message* m) { return appendNotice(m, notice); }, call);
        if (result >= 0) result = sd_bus_message_read(call.reply, "u", &id);
        // Still under the lock: the bus thread hands on no event of this id before `sent`.
        if (result >= 0 && sent) sent(id);
        if (result < 0 && sd_bus_is_open(bus) <= 0)
            connection_->markLost(describe(call.error, result));
        return result;
    });
    if (r < 0) {
        error = describe(call.error, r);
        return std::nullopt;
    }
    return id;
}

// Both run on the bus thread inside sd_bus_process(), so under the connection's lock.
int DesktopNotificationBus::onActionInvoked(sd_bus_message* message, void* self, sd_bus_error*) {
    uint32_t id = 0;
    const char* action = nullptr;
    if (sd_bus_message_read(message, "us", &id, &action) < 0) return 0;
    auto* bus = static_cast<DesktopNotificationBus*>(self);
    if (bus->events_.actionInvoked) bus->events_.actionInvoked(id, action ? action : "");
    return 0;
}

int DesktopNotificationBus::onClosed(sd_bus_message* message, void* self, sd_bus_error*) {
    uint32_t id = 0;
    uint32_t reason = 0;
    if (sd_bus_message_read(message, "uu", &id, &reason) < 0) return 0;
    auto* bus = static_cast<DesktopNotificationBus*>(self);
    if (bus->events_.closed) bus->events_.closed(id, reason);
    return 0;
}

}  // namespace storvane::notifications
