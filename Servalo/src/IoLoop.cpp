#include "Servalo/IoLoop.h"

#include <condition_variable>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace servalo {

namespace {
constexpr uint64_t kWakeId = 0;
constexpr int kMaxEvents = 64;
}  // namespace

IoLoop::IoLoop() {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epollFd_ >= 0 && wakeFd_ >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kWakeId;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    }
}

IoLoop::~IoLoop() {
    stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (epollFd_ >= 0) ::close(epollFd_);
}

void IoLoop::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "servalo.loop");
        run();
    });
}

void IoLoop::run() {
    loopThread_.store(std::this_thread::get_id());
    epoll_event events[kMaxEvents];
    while (!stopping_.load() && valid()) {
        int n = epoll_wait(epollFd_, events, kMaxEvents, -1);
        for (int i = 0; i < n && !stopping_.load(); ++i) {
            uint64_t id = events[i].data.u64;
            if (id == kWakeId) {
                uint64_t count = 0;
                [[maybe_unused]] ssize_t r = ::read(wakeFd_, &count, sizeof count);
                runTasks();
                continue;
            }
            auto it = watches_.find(id);
            if (it == watches_.end()) continue;
            std::shared_ptr<IoHandler> handler = it->second.handler;  // survives an unwatch
            (*handler)(events[i].events);
        }
        if (batchEnd_ && !stopping_.load()) batchEnd_();
    }
    loopThread_.store(std::thread::id{});
}

void IoLoop::stop() {
    {
        std::lock_guard lock(tasksMutex_);
        accepting_ = false;
        tasks_.clear();
    }
    stopping_.store(true);
    if (wakeFd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool IoLoop::async(qan::dispatch::Task task) {
    if (!task) return false;
    bool wasEmpty = false;
    {
        std::lock_guard lock(tasksMutex_);
        if (!accepting_) return false;
        wasEmpty = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    if (wasEmpty) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
    }
    return true;
}

void IoLoop::runOrPost(qan::dispatch::Task task) {
    if (isCurrent()) {
        if (task) task();
        return;
    }
    async(std::move(task));
}

bool IoLoop::isCurrent() const { return loopThread_.load() == std::this_thread::get_id(); }

bool IoLoop::sync(const qan::dispatch::Task& task) {
    if (isCurrent()) {
        task();
        return true;
    }
    // Shared with the posted task, so a waiter that gives up on a stopped loop leaves nothing
    // behind that the task could still touch.
    struct Waiter {
        qan::dispatch::Task task;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto waiter = std::make_shared<Waiter>();
    waiter->task = task;
    if (!async([waiter] {
            waiter->task();
            std::lock_guard lock(waiter->mutex);
            waiter->finished = true;
            waiter->done.notify_one();
        })) {
        return false;
    }
    std::unique_lock lock(waiter->mutex);
    while (!waiter->finished) {
        if (waiter->done.wait_for(lock, std::chrono::milliseconds(200)) ==
                std::cv_status::timeout &&
            stopping_.load() && loopThread_.load() == std::thread::id{}) {
            return false;
        }
    }
    return true;
}

void IoLoop::runTasks() {
    std::deque<qan::dispatch::Task> batch;
    {
        std::lock_guard lock(tasksMutex_);
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        if (stopping_.load()) return;
        task();
    }
}

bool IoLoop::watch(int fd, uint32_t events, IoHandler handler) {
    if (fd < 0 || !handler || idOfFd_.count(fd) != 0) return false;
    uint64_t id = nextId_++;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
    watches_.emplace(id, Watch{fd, std::make_shared<IoHandler>(std::move(handler))});
    idOfFd_.emplace(fd, id);
    return true;
}

bool IoLoop::modify(int fd, uint32_t events) {
    auto it = idOfFd_.find(fd);
    if (it == idOfFd_.end()) return false;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = it->second;
    return epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &ev) == 0;
}

void IoLoop::unwatch(int fd) {
    auto it = idOfFd_.find(fd);
    if (it == idOfFd_.end()) return;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    watches_.erase(it->second);
    idOfFd_.erase(it);
}

void IoLoop::setBatchEndHook(qan::dispatch::Task hook) { batchEnd_ = std::move(hook); }

void IoLoop::closeWatched(int fd) {
    unwatch(fd);
    ::close(fd);
}

}  // namespace servalo
