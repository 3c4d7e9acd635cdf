#include "tessel/testing/LibraryReset.h"

#include <memory>

#include "TesselLibrary.h"
#include "libTessel/TesselRegistry.h"
#include "tessel/ScopedLock.h"

namespace tessel::testing {

void resetLibrary() {
    auto& registry = TesselRegistry::shared();
    std::unique_ptr<qan::dispatch::Timer> timer;
    {
        ScopedLock<ThreadLock> guard(&registry.lock);
        registry.cutOffEveryone();
        registry.instances.clear();
        registry.basePath.clear();
        registry.groupPath.reset();
        registry.initialized = false;
        registry.terminated = false;
        registry.maxIdleMillis = 0;
        registry.cleanUpQueue = {};
        timer = std::move(registry.cleanUpTimer);
        if (timer) {
            timer->cancel();
        }
        setCurrentHandler(nullptr);
        resetCoreLibrary();
    }
    // Outside the lock: a clean-up that is running now waits for it.
    timer.reset();
}

}  // namespace tessel::testing
