#pragma once
// Tells a queue when a socket has something to read (or was closed by its peer), once per
// watch call, the way a read source would: one epoll thread waits on every watched socket and
// posts the handler of a socket that became readable onto the queue, then forgets it. A
// handler that wants more calls watch() again.
//
//   ReadinessWatcher watcher(queue);
//   watcher.watch(fd, [fd] { readFrom(fd); });   // runs on `queue`
//   watcher.unwatch(fd);                          // before closing fd
//
// The queue must outlive the watcher. stop() (also run by the destructor) joins the thread;
// handlers already posted still run on the queue and must check that their socket is still
// the one they expect.

#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "qan/dispatch/queue.h"

namespace servalo::ticket {

class ReadinessWatcher {
  public:
    explicit ReadinessWatcher(qan::dispatch::Queue& queue);
    ~ReadinessWatcher();
    ReadinessWatcher(const ReadinessWatcher&) = delete;
    ReadinessWatcher& operator=(const ReadinessWatcher&) = delete;

    // False when the socket cannot be watched (the thread could not start, or epoll refuses).
    bool watch(int fd, std::function<void()> handler);
    void unwatch(int fd);
    void stop();

  private:
    bool startLocked();
    void run();

    qan::dispatch::Queue& queue_;
    std::mutex mutex_;
    std::unordered_map<int, std::function<void()>> handlers_;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace servalo::ticket
