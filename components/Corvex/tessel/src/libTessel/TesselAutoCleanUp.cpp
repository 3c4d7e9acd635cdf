#define TESSEL_LOG_SOURCE "Tessel"

#include <limits>

#include "TesselRegistry.h"
#include "tessel/ScopedLock.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"
#include "tessel/libTessel/Tessel.h"

using tessel::ScopedLock;
using tessel::ThreadLock;

namespace {

constexpr uint64_t kCleaningPeriodMillis = 2000;
constexpr uint64_t kMillisPerMinute = 60000;

bool isIdle(const Tessel& kv, uint64_t now, uint32_t maxIdleMillis) {
    return now >= kv.lastAccessTime() + maxIdleMillis;
}

}  // namespace

void Tessel::enableAutoCleanUp(uint32_t maxIdleMinutes) {
    TesselInfo("enable auto clean up with maxIdleMinutes:%zu", static_cast<size_t>(maxIdleMinutes));
    auto& registry = TesselRegistry::shared();
    std::unique_ptr<qan::dispatch::Timer> old;
    {
        ScopedLock<ThreadLock> guard(&registry.lock);
        if (registry.terminated) {
            return;
        }
        // Saturates instead of wrapping into a much shorter idle time.
        const uint64_t millis = uint64_t{maxIdleMinutes} * kMillisPerMinute;
        registry.maxIdleMillis = millis > std::numeric_limits<uint32_t>::max()
                                     ? std::numeric_limits<uint32_t>::max()
                                     : static_cast<uint32_t>(millis);
        old = registry.scheduleCleanUp(registry.maxIdleMillis, registry.maxIdleMillis);
    }
}

void Tessel::disableAutoCleanUp() {
    TesselInfo("disable auto clean up");
    auto& registry = TesselRegistry::shared();
    std::unique_ptr<qan::dispatch::Timer> old;
    {
        ScopedLock<ThreadLock> guard(&registry.lock);
        registry.maxIdleMillis = 0;
        old = std::move(registry.cleanUpTimer);
        if (old) {
            old->cancel();
        }
    }
}

void Tessel::tryAutoCleanUpInstances() {
    auto& registry = TesselRegistry::shared();
    std::unique_ptr<qan::dispatch::Timer> old;
    ScopedLock<ThreadLock> guard(&registry.lock);
    if (registry.terminated) {
        return;
    }
    const uint64_t now = TesselRegistry::now();
    auto& queue = registry.cleanUpQueue;
    const bool wasEmpty = queue.empty();

    while (!queue.empty()) {
        const CleanUpCandidate candidate = queue.top();
        queue.pop();
        auto found = registry.instances.find(candidate.first);
        if (found == registry.instances.end()) {
            TesselInfo("ignore already closed tessel [%s]", candidate.first.c_str());
            continue;
        }
        Tessel& kv = *found->second;
        tessel::Tessel* core = TesselRegistry::core(kv);
        if (core != nullptr && !core->try_lock_thread()) {
            continue;
        }
        const bool closable =
            isIdle(kv, now, registry.maxIdleMillis) && found->second.use_count() == 1;
        if (core != nullptr) {
            core->unlock_thread();
        }
        if (closable) {
            TesselInfo("auto cleanup tessel [%s], m_time: %llu", candidate.first.c_str(),
                       static_cast<unsigned long long>(candidate.second));
            // Nobody else holds it and no one can take it without the registry lock: dropping it
            // closes the store.
            registry.instances.erase(found);
            if (!queue.empty()) {
                break;
            }
        } else {
            TesselInfo("ignore auto cleanup tessel [%s], m_lastAccessTime: %llu",
                       candidate.first.c_str(),
                       static_cast<unsigned long long>(kv.lastAccessTime()));
        }
    }

    if (queue.empty()) {
        for (const auto& [key, kv] : registry.instances) {
            if (isIdle(*kv, now, registry.maxIdleMillis) && kv.use_count() == 1) {
                TesselInfo("adding to cleanup queue tessel [%s], m_lastAccessTime: %llu",
                           key.c_str(), static_cast<unsigned long long>(kv->lastAccessTime()));
                queue.emplace(key, kv->lastAccessTime());
            }
        }
    }

    if (registry.cleanUpTimer) {
        if (wasEmpty && !queue.empty()) {
            TesselInfo("switch to do-cleanup phase with faster duration");
            old = registry.scheduleCleanUp(kCleaningPeriodMillis, kCleaningPeriodMillis);
        } else if (!wasEmpty && queue.empty()) {
            TesselInfo("switch back to check-cleanup phase with longer duration");
            old = registry.scheduleCleanUp(registry.maxIdleMillis, registry.maxIdleMillis);
        }
    }
}
