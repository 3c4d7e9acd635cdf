#pragma once
// The notifier's thread: waits for routing messages (or a poll interval), re-evaluates the
// flags and reports each change.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "qan/reachability/reachability.h"

namespace qan::reachability::internal {

class Watcher : public std::enable_shared_from_this<Watcher> {
  public:
    using Evaluate = std::function<Flags()>;
    using Report = std::function<void(const Flags&)>;

    Watcher(Evaluate evaluate, Report report, NotifierOptions options);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // False when no wake-up descriptor could be made; the netlink socket is optional.
    bool start();
    // Joins the thread; from the thread itself (inside a report) it only tells it to end.
    void stop();
    bool usingNetlink() const { return netlinkFd_ >= 0; }

  private:
    void run(Flags last);
    // Waits for the next reason to look again; false when told to stop.
    bool waitForChange();
    void drainNetlink();

    const Evaluate evaluate_;
    const Report report_;
    const NotifierOptions options_;
    int wakeFd_ = -1;
    int netlinkFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace qan::reachability::internal
