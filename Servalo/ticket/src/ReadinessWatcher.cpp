#include "Servalo/Ticket/ReadinessWatcher.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace servalo::ticket {

ReadinessWatcher::ReadinessWatcher(qan::dispatch::Queue& queue) : queue_(queue) {}

ReadinessWatcher::~ReadinessWatcher() { stop(); }

bool ReadinessWatcher::startLocked() {
    if (thread_.joinable()) return true;
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wakeFd_;
    if (epollFd_ < 0 || wakeFd_ < 0 || epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake) != 0) {
        if (epollFd_ >= 0) close(epollFd_);
        if (wakeFd_ >= 0) close(wakeFd_);
        epollFd_ = wakeFd_ = -1;
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

bool ReadinessWatcher::watch(int fd, std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    if (fd < 0 || !handler || !startLocked()) return false;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.fd = fd;
    const bool known = handlers_.count(fd) != 0;
    if (epoll_ctl(epollFd_, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0) return false;
    handlers_[fd] = std::move(handler);
    return true;
}

void ReadinessWatcher::unwatch(int fd) {
    std::lock_guard lock(mutex_);
    if (handlers_.erase(fd) != 0 && epollFd_ >= 0) epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

void ReadinessWatcher::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        const uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
    }
    thread_.join();
    std::lock_guard lock(mutex_);
    for (const auto& [fd, handler] : handlers_) epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    handlers_.clear();
    close(epollFd_);
    close(wakeFd_);
    epollFd_ = wakeFd_ = -1;
}

void ReadinessWatcher::run() {
    std::array<epoll_event, 64> events{};
    for (;;) {
        const int n = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == wakeFd_) return;
            std::function<void()> handler;
            {
                std::lock_guard lock(mutex_);
                auto it = handlers_.find(fd);
                if (it == handlers_.end()) continue;
                handler = std::move(it->second);
                handlers_.erase(it);
                epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
            }
            queue_.async(std::move(handler));
        }
    }
}

}  // namespace servalo::ticket
