#pragma once
// For test programs that run many fixtures in one process: puts the shared monitor back as it
// was before its set-up (no client name, no block). The callback its set-up gave the shared
// engine goes with that engine (QANSocketClient/testing/SharedEngineReset.h).
//
//   void TearDown() override {
//       piplet::testing::resetMonitor();
//       piplet::testing::resetSharedEngine();
//   }

namespace piplet::testing {

void resetMonitor();

}  // namespace piplet::testing
