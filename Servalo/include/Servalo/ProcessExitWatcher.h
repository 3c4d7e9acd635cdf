#pragma once
// Calls back once when a watched process ends, through a pidfd on the service's loop.
//
//   watcher.watch(pid, [](pid_t pid) { storeEnded(pid); });   // any thread
//
// Watching a pid that is already watched keeps the first callback. A pid that cannot be
// opened (already gone, or pidfds unsupported) is reported as ended at once, so no exit is
// ever missed.

#include <functional>
#include <map>
#include <sys/types.h>

#include "Servalo/IoLoop.h"

namespace servalo {

class ProcessExitWatcher {
  public:
    using ExitCallback = std::function<void(pid_t pid)>;

    explicit ProcessExitWatcher(IoLoop& loop) : loop_(loop) {}
    ~ProcessExitWatcher();
    ProcessExitWatcher(const ProcessExitWatcher&) = delete;
    ProcessExitWatcher& operator=(const ProcessExitWatcher&) = delete;

    void watch(pid_t pid, ExitCallback callback);
    bool isWatching(pid_t pid) const;

  private:
    void watchOnLoop(pid_t pid, ExitCallback callback);

    IoLoop& loop_;
    std::map<pid_t, int> pidfds_;  // loop thread only
};

}  // namespace servalo
