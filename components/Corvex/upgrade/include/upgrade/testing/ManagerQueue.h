#pragma once
// For test fixtures: every updater runs its start and its checks on one shared manager queue,
// and a task there may hold the last reference to an updater. A fixture waits for that queue
// before it ends, so no updater is still being finished (or destroyed) while the test program
// exits and tears down the statics those tasks use.

namespace lodero::testing {

// Returns once every task queued on the manager queue so far has run.
void waitForManagerQueue();

}  // namespace lodero::testing
