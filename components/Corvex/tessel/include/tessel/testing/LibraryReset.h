#pragma once
// For test programs that run many fixtures in one process: puts the store library back into the
// state of a process that has not set it up. Every open store of both interfaces is closed and
// its holders are cut off; the roots, the group folder, the handlers, the log settings and the
// idle clean-up are forgotten. Programs end with Tessel::willTerminate() instead.
//
//   class StoreTest : public ::testing::Test {
//       void TearDown() override { tessel::testing::resetLibrary(); }
//   };

namespace tessel::testing {

void resetLibrary();

}  // namespace tessel::testing
