#pragma once
// For test programs that run many fixtures in one process: the shared engine is made at first
// use for the socket under that moment's temporary folder, and a disconnect is final. This
// disconnects and destroys it, so the next getSharedQANSocketEngineInstance() makes a fresh
// one for the current folders. References to the old engine must not be used afterwards.
//
//   void TearDown() override { piplet::testing::resetSharedEngine(); }

namespace piplet::testing {

void resetSharedEngine();

}  // namespace piplet::testing
