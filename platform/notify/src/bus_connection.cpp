#include "qan/notify/bus_connection.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace qan::notify {

namespace {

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

std::unique_ptr<BusConnection> BusConnection::openUserBus(LostHandler onLost, std::string& error) {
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
    return std::unique_ptr<BusConnection>(new BusConnection(bus, wakeFd, std::move(onLost)));
}

BusConnection::BusConnection(sd_bus* bus, int wakeFd, LostHandler onLost)
    : bus_(bus), wakeFd_(wakeFd), onLost_(std::move(onLost)) {}

BusConnection::~BusConnection() {
    stop();
    sd_bus_flush_close_unref(bus_);
    close(wakeFd_);
}

void BusConnection::start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void BusConnection::stop() {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
}

void BusConnection::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

void BusConnection::markLost(const std::string& reason) {
    if (!lost_.exchange(true) && onLost_) onLost_(reason);
}

void BusConnection::run() {
    for (;;) {
        pollfd fds[2] = {{-1, 0, 0}, {wakeFd_, POLLIN, 0}};
        int timeoutMs = -1;
        {
            // One message per turn, so other users get the connection between messages.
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

}  // namespace qan::notify
