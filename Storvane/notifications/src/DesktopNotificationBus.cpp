#include "DesktopNotificationBus.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace storvane::notifications {

namespace {

// A service that does not answer within this time counts as not there.
constexpr uint64_t kCallTimeoutUsec = 5'000'000;

std::string describe(int negativeErrno) { return std::strerror(-negativeErrno); }

std::string describe(const sd_bus_error& error, int r) {
    if (error.message) return std::string(error.name ? error.name : "") + ": " + error.message;
    return describe(r);
}

int pollTimeoutMs(uint64_t deadlineUsec) {
    if (deadlineUsec == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowUsec =
        static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
    if (deadlineUsec <= nowUsec) return 0;
    const uint64_t ms = (deadlineUsec - nowUsec + 999) / 1000;
    return ms > 60000 ? 60000 : static_cast<int>(ms);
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
    sd_bus* bus = nullptr;
    if (const int r = sd_bus_open_user(&bus); r < 0) {
        error = "cannot connect to the D-Bus session bus: " + describe(r);
        return nullptr;
    }
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        sd_bus_flush_close_unref(bus);
        return nullptr;
    }
    std::unique_ptr<DesktopNotificationBus> session(
        new DesktopNotificationBus(bus, wakeFd, std::move(events)));
    // Only the service's own signals: the bus matches the sender to the name's owner.
    int r = sd_bus_match_signal(bus, &session->actionSlot_, kService, kPath, kInterface,
                                "ActionInvoked", &DesktopNotificationBus::onActionInvoked,
                                session.get());
    if (r >= 0) {
        r = sd_bus_match_signal(bus, &session->closedSlot_, kService, kPath, kInterface,
                                "NotificationClosed", &DesktopNotificationBus::onClosed,
                                session.get());
    }
    if (r < 0) {
        error = "cannot subscribe on the D-Bus session bus: " + describe(r);
        return nullptr;
    }
    session->thread_ = std::thread([raw = session.get()] { raw->run(); });
    return session;
}

DesktopNotificationBus::DesktopNotificationBus(sd_bus* bus, int wakeFd, Events events)
    : bus_(bus), wakeFd_(wakeFd), events_(std::move(events)) {}

DesktopNotificationBus::~DesktopNotificationBus() {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    sd_bus_slot_unref(actionSlot_);
    sd_bus_slot_unref(closedSlot_);
    sd_bus_flush_close_unref(bus_);
    close(wakeFd_);
}

void DesktopNotificationBus::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

std::optional<std::string> DesktopNotificationBus::serverName(std::string& error) {
    CallResult call;
    int r;
    {
        std::lock_guard lock(mutex_);
        sd_bus_message* m = nullptr;
        r = sd_bus_message_new_method_call(bus_, &m, kService, kPath, kInterface,
                                           "GetServerInformation");
        if (r >= 0) r = sd_bus_call(bus_, m, kCallTimeoutUsec, &call.error, &call.reply);
        sd_bus_message_unref(m);
        if (r < 0 && sd_bus_is_open(bus_) <= 0) lost_ = true;
    }
    wake();
    const char* name = nullptr;
    const char* vendor = nullptr;
    const char* version = nullptr;
    const char* spec = nullptr;
    if (r >= 0) r = sd_bus_message_read(call.reply, "ssss", &name, &vendor, &version, &spec);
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
    int r;
    uint32_t id = 0;
    {
        std::lock_guard lock(mutex_);
        sd_bus_message* m = nullptr;
        r = sd_bus_message_new_method_call(bus_, &m, kService, kPath, kInterface, "Notify");
        if (r >= 0) r = appendNotice(m, notice);
        if (r >= 0) r = sd_bus_call(bus_, m, kCallTimeoutUsec, &call.error, &call.reply);
        sd_bus_message_unref(m);
        if (r >= 0) r = sd_bus_message_read(call.reply, "u", &id);
        // Still under the lock: the bus thread hands on no event of this id before `sent`.
        if (r >= 0 && sent) sent(id);
        if (r < 0 && sd_bus_is_open(bus_) <= 0) lost_ = true;
    }
    wake();
    if (r < 0) {
        error = describe(call.error, r);
        return std::nullopt;
    }
    return id;
}

void DesktopNotificationBus::run() {
    for (;;) {
        pollfd fds[2] = {{-1, 0, 0}, {wakeFd_, POLLIN, 0}};
        int timeoutMs = -1;
        {
            // One message per turn, so callers get the connection between messages.
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            const int r = sd_bus_process(bus_, nullptr);
            if (r < 0 || sd_bus_is_open(bus_) <= 0) {
                lost_ = true;
                return;
            }
            if (r > 0) continue;
            fds[0].fd = sd_bus_get_fd(bus_);
            fds[0].events = static_cast<short>(sd_bus_get_events(bus_));
            uint64_t deadline = UINT64_MAX;
            if (sd_bus_get_timeout(bus_, &deadline) >= 0) timeoutMs = pollTimeoutMs(deadline);
        }
        if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) {
            lost_ = true;
            return;
        }
        uint64_t drained;
        while (read(wakeFd_, &drained, sizeof drained) > 0) {
        }
    }
}

// Both run on the bus thread inside sd_bus_process(), so under mutex_.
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
