#pragma once
// Process-wide state of the object interface: the shared instances, their lock, the paths, the
// handler and the idle clean-up. Internal to the store.

#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qan/dispatch/serial_queue.h"
#include "qan/dispatch/timer.h"
#include "tessel/ThreadLock.h"
#include "tessel/libTessel/Tessel.h"

// A candidate for the idle clean-up: registry key and the last access time seen when queued.
using CleanUpCandidate = std::pair<std::string, uint64_t>;

struct OlderFirst {
    bool operator()(const CleanUpCandidate& a, const CleanUpCandidate& b) const {
        return a.second > b.second;
    }
};

class TesselRegistry {
  public:
    // Lives for the whole process, so that a clean-up firing late still finds its lock.
    static TesselRegistry& shared();

    // Milliseconds since 2001-01-01 00:00 UTC.
    static uint64_t now();

    // Guards every member below; recursive.
    tessel::ThreadLock lock;

    std::unordered_map<std::string, std::shared_ptr<Tessel>> instances;
    std::string basePath;
    std::optional<std::string> groupPath;
    bool initialized = false;
    // After termination no instance can be found or created.
    bool terminated = false;

    uint32_t maxIdleMillis = 0;
    std::priority_queue<CleanUpCandidate, std::vector<CleanUpCandidate>, OlderFirst> cleanUpQueue;
    std::unique_ptr<qan::dispatch::Timer> cleanUpTimer;
    // Started with the first clean-up timer.
    std::unique_ptr<qan::dispatch::SerialQueue> cleanUpQueueRunner;

    // Every live object per core instance. An object closed from the registry may outlive a
    // newer object for the same store; the core closes only with the last of them.
    std::unordered_map<tessel::Tessel*, std::vector<Tessel*>> coreUsers;

    static void touch(Tessel& kv) { kv.m_lastAccessTime = now(); }
    static tessel::Tessel* core(const Tessel& kv) { return kv.m_tessel; }

    void attach(Tessel& kv);
    // True when `kv` was the last object using its core instance.
    bool detach(Tessel& kv);
    // Cuts every object with this registry key off from its core (termination, removal).
    void cutOffUsersOf(const std::string& mmapKey);
    void cutOffEveryone();

    // Replaces the timer: first fire after `delayMillis`, then every `intervalMillis`. Answers
    // the old timer, to be destroyed once the registry lock is released (its destructor waits
    // for a running clean-up, which may be waiting for that lock).
    [[nodiscard]] std::unique_ptr<qan::dispatch::Timer> scheduleCleanUp(uint64_t delayMillis,
                                                                        uint64_t intervalMillis);
};

// An optional argument of the core store: nullptr for an empty string.
inline const std::string* nonEmpty(const std::string& text) {
    return text.empty() ? nullptr : &text;
}

// The handler object; read by the callbacks without the registry lock.
std::shared_ptr<TesselHandler> currentHandler();
void setCurrentHandler(std::shared_ptr<TesselHandler> handler);
// The core log callback for the handler: nullptr (stderr) unless it answers log lines.
tessel::LogHandler handlerLogCallback(const std::shared_ptr<TesselHandler>& handler);
// Installs into the core the callbacks that the handler answers, or removes them all.
void installHandlerCallbacks(const std::shared_ptr<TesselHandler>& handler, bool includeLog);
