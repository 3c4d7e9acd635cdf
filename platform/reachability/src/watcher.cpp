#include "watcher.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace qan::reachability::internal {
namespace {

// Routing messages come in bursts (an address, then its routes); one look after the burst
// settles is enough.
constexpr int kSettleMs = 200;

int openNetlink() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                        RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Watcher::Watcher(Evaluate evaluate, Report report, NotifierOptions options)
    : evaluate_(std::move(evaluate)), report_(std::move(report)), options_(options) {}

Watcher::~Watcher() {
    if (thread_.joinable()) thread_.detach();  // only reached when the thread itself is last
    if (netlinkFd_ >= 0) ::close(netlinkFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool Watcher::start() {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return false;
    if (options_.useNetlink) netlinkFd_ = openNetlink();
    // Taken here, not on the thread, so any change after startNotifier() returns is reported.
    const Flags initial = evaluate_();
    // The thread holds the watcher, so a stop() from inside a report leaves nothing dangling.
    thread_ = std::thread([self = shared_from_this(), initial] { self->run(initial); });
    return true;
}

void Watcher::stop() {
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // ends as soon as the running report returns
    else
        thread_.join();
}

void Watcher::drainNetlink() {
    char buffer[8192];
    while (::recv(netlinkFd_, buffer, sizeof buffer, 0) > 0) {
    }
}

bool Watcher::waitForChange() {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {netlinkFd_, POLLIN, 0}};
    const nfds_t count = netlinkFd_ >= 0 ? 2 : 1;
    const auto interval = std::clamp(options_.pollInterval, std::chrono::milliseconds(1),
                                     std::chrono::milliseconds(std::chrono::hours(24)));
    const int timeout = netlinkFd_ >= 0 ? -1 : static_cast<int>(interval.count());
    for (;;) {
        const int ready = ::poll(fds, count, timeout);
        if (stopping_) return false;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return true;  // poll interval passed (or poll failed: look anyway)
        if (fds[0].revents) return false;
        break;
    }
    // Let the burst settle, then swallow it.
    do {
        drainNetlink();
    } while (::poll(fds, count, kSettleMs) > 0 && !fds[0].revents);
    return !stopping_;
}

void Watcher::run(Flags last) {
    while (waitForChange()) {
        const Flags now = evaluate_();
        if (now == last) continue;
        last = now;
        if (stopping_) return;
        report_(now);
    }
}

}  // namespace qan::reachability::internal
