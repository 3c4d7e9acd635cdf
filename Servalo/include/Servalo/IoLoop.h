#pragma once
// One epoll thread that runs the service's socket work and the tasks posted to it.
//
//   servalo::IoLoop loop;
//   loop.start();                                         // its own thread
//   loop.watch(fd, EPOLLIN, [&](uint32_t events) { readSome(fd); });
//   loop.async([] { routeOne(); });                       // runs on the loop thread
//   loop.sync([&] { n = count(); });                      // waits; in place on the loop thread
//   loop.stop();                                          // joins; the destructor does it too
//
// Handlers and tasks run one at a time on the loop thread. A handler may watch, modify and
// unwatch any descriptor, also its own; an event already fetched for a descriptor that was
// unwatched in the meantime is not delivered. The loop closes only what closeWatched() names.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "qan/dispatch/queue.h"

namespace servalo {

class IoLoop final : public qan::dispatch::Queue {
  public:
    using IoHandler = std::function<void(uint32_t events)>;

    IoLoop();
    ~IoLoop() override;
    IoLoop(const IoLoop&) = delete;
    IoLoop& operator=(const IoLoop&) = delete;

    // False when the epoll or wake-up descriptor could not be made.
    bool valid() const { return epollFd_ >= 0 && wakeFd_ >= 0; }
    void start();
    // Runs the loop on the calling thread until stop().
    void run();
    // Thread-safe; waits for the loop thread when start() made one. Tasks still queued are
    // dropped.
    void stop();

    bool async(qan::dispatch::Task task) override;
    bool isCurrent() const override;
    // Runs the task in place on the loop thread, else posts it.
    void runOrPost(qan::dispatch::Task task);
    // False when the loop has stopped and the task could not run.
    bool sync(const qan::dispatch::Task& task);

    // Loop thread only.
    bool watch(int fd, uint32_t events, IoHandler handler);
    bool modify(int fd, uint32_t events);
    void unwatch(int fd);
    // Unwatches and closes: for descriptors the caller owns.
    void closeWatched(int fd);
    // Runs after each batch of events and tasks, before the loop waits again: work gathered
    // during the batch (writes to the same peer) is done there at once. One hook; an empty
    // task removes it.
    void setBatchEndHook(qan::dispatch::Task hook);

  private:
    struct Watch {
        int fd;
        std::shared_ptr<IoHandler> handler;
    };
    void runTasks();

    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<std::thread::id> loopThread_{};
    std::thread thread_;

    std::mutex tasksMutex_;
    std::deque<qan::dispatch::Task> tasks_;
    bool accepting_ = true;  // guarded by tasksMutex_

    // Loop thread only. Events carry a watch id, so a reused descriptor never gets an event
    // meant for its predecessor.
    uint64_t nextId_ = 1;
    std::unordered_map<uint64_t, Watch> watches_;
    std::unordered_map<int, uint64_t> idOfFd_;
    qan::dispatch::Task batchEnd_;
};

}  // namespace servalo
