#pragma once
// For test programs that run many fixtures in one process: the shared crash reporter starts
// once per process. This puts it back as it was before its start: handlers removed, the
// configuration, report folder and previous report forgotten, the monitor enabled again.
//
//   void TearDown() override { crell::testing::resetCrell(); }

namespace crell::testing {

void resetCrell();

}  // namespace crell::testing
