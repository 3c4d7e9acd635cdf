#pragma once
// For test programs that run many fixtures in one process: closes both stores of the facade,
// forgets its set-up (the next store asked for before setupIsRelease() ends the process again)
// and resets the store library (tessel/testing/LibraryReset.h).
//
//   void TearDown() override { qanmac_tessel::testing::resetStores(); }

namespace qanmac_tessel::testing {

void resetStores();

}  // namespace qanmac_tessel::testing
