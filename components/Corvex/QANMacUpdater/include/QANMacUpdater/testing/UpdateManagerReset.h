#pragma once
// For test programs that run many fixtures in one process: the shared manager's three updaters
// keep the configuration of the test that set them up. This gives it three fresh updaters, as
// at its creation, and returns once the old ones have finished their queued work.
//
//   void TearDown() override { qanmac_updater::testing::resetUpdateManager(); }

namespace qanmac_updater::testing {

void resetUpdateManager();

}  // namespace qanmac_updater::testing
