#include "session_bus.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include "bus_signal_format.h"
#include "payload.h"

namespace qan::notify::internal {

namespace {

// Bounds the cache of sender users in a long-running process that hears many short-lived
// senders; a cleared entry is simply looked up again.
constexpr std::size_t kMaxCachedSenders = 512;

std::string describe(int negativeErrno) { return std::strerror(-negativeErrno); }

int pollTimeoutMs(std::uint64_t deadlineUsec) {
    if (deadlineUsec == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                  static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    if (deadlineUsec <= nowUsec) return 0;
    const std::uint64_t ms = (deadlineUsec - nowUsec + 999) / 1000;
    return ms > 60000 ? 60000 : static_cast<int>(ms);
}

}  // namespace

std::unique_ptr<SessionBus> SessionBus::connect(Receiver receiver, LostHandler onLost,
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
    std::unique_ptr<SessionBus> session(
        new SessionBus(bus, wakeFd, std::move(receiver), std::move(onLost)));
    const char* unique = nullptr;
    // Both calls wait for the bus: once connect() returns, signals posted by others arrive.
    if (const int r = sd_bus_get_unique_name(bus, &unique); r < 0) {
        error = "cannot connect to the D-Bus session bus: " + describe(r);
        return nullptr;
    }
    session->uniqueName_ = unique;
    if (const int r =
            sd_bus_match_signal(bus, &session->slot_, nullptr, kSignalPath, kSignalInterface,
                                kSignalMember, &SessionBus::onSignal, session.get());
        r < 0) {
        error = "cannot subscribe on the D-Bus session bus: " + describe(r);
        return nullptr;
    }
    session->thread_ = std::thread([raw = session.get()] { raw->run(); });
    return session;
}

SessionBus::SessionBus(sd_bus* bus, int wakeFd, Receiver receiver, LostHandler onLost)
    : bus_(bus), wakeFd_(wakeFd), receiver_(std::move(receiver)), onLost_(std::move(onLost)) {}

SessionBus::~SessionBus() {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    sd_bus_slot_unref(slot_);
    sd_bus_flush_close_unref(bus_);
    close(wakeFd_);
}

void SessionBus::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

SessionBus::EmitResult SessionBus::emit(const std::string& name, const std::string& userInfo,
                                        std::string& error) {
    int r;
    {
        std::lock_guard lock(mutex_);
        r = sd_bus_emit_signal(bus_, kSignalPath, kSignalInterface, kSignalMember, kSignalSignature,
                               name.c_str(), userInfo.c_str());
        if (r >= 0) r = sd_bus_flush(bus_);
    }
    wake();  // the bus thread recomputes what it waits for
    if (r >= 0) return EmitResult::Sent;
    error = "cannot send on the D-Bus session bus: " + describe(r);
    if (sd_bus_is_open(bus_) > 0) return EmitResult::Refused;
    markLost(error);
    return EmitResult::BusLost;
}

void SessionBus::run() {
    for (;;) {
        pollfd fds[2] = {{-1, 0, 0}, {wakeFd_, POLLIN, 0}};
        int timeoutMs = -1;
        {
            // One message per turn, so posters get the connection between messages.
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            const int r = sd_bus_process(bus_, nullptr);
            if (r < 0 || sd_bus_is_open(bus_) <= 0) {
                markLost(r < 0 ? "the D-Bus session bus failed: " + describe(r)
                               : std::string("the D-Bus session bus closed the connection"));
                return;
            }
            if (r > 0) continue;
            fds[0].fd = sd_bus_get_fd(bus_);
            fds[0].events = static_cast<short>(sd_bus_get_events(bus_));
            std::uint64_t deadline = UINT64_MAX;
            if (sd_bus_get_timeout(bus_, &deadline) >= 0) timeoutMs = pollTimeoutMs(deadline);
        }
        if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) {
            markLost(std::string("poll on the D-Bus session bus failed: ") + std::strerror(errno));
            return;
        }
        std::uint64_t drained;
        while (read(wakeFd_, &drained, sizeof drained) > 0) {
        }
    }
}

void SessionBus::markLost(const std::string& reason) {
    if (!lost_.exchange(true)) onLost_(reason);
}

int SessionBus::onSignal(sd_bus_message* message, void* self, sd_bus_error*) {
    static_cast<SessionBus*>(self)->receive(message);
    return 0;
}

// Runs on the bus thread inside sd_bus_process(), so under mutex_.
void SessionBus::receive(sd_bus_message* message) {
    const char* sender = sd_bus_message_get_sender(message);
    // Our own posts were delivered in this process already.
    if (!sender || uniqueName_ == sender) return;
    if (sd_bus_message_has_signature(message, kSignalSignature) <= 0) return;
    const char* name = nullptr;
    const char* userInfo = nullptr;
    if (sd_bus_message_read(message, kSignalSignature, &name, &userInfo) < 0) return;
    if (!problemWithName(name).empty() || !problemWithUserInfo(userInfo).empty()) return;
    if (!senderIsSameUser(sender)) return;
    receiver_(name, userInfo);
}

bool SessionBus::senderIsSameUser(const std::string& sender) {
    auto known = senderUids_.find(sender);
    if (known == senderUids_.end()) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        std::uint32_t uid = 0;
        // The bus took the user from the sender's socket (SO_PEERCRED), which the sender
        // cannot forge. A sender that has gone already cannot be checked, and is dropped.
        const int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "GetConnectionUnixUser", &error,
                                         &reply, "s", sender.c_str());
        const bool found = r >= 0 && sd_bus_message_read(reply, "u", &uid) >= 0;
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        if (!found) return false;
        if (senderUids_.size() >= kMaxCachedSenders) senderUids_.clear();
        known = senderUids_.emplace(sender, static_cast<uid_t>(uid)).first;
    }
    return known->second == geteuid();
}

}  // namespace qan::notify::internal
