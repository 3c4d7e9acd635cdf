#pragma once
// For test programs that run many fixtures in one process: the centre keeps its set-up record
// and every hub it made (with the folders and implementations of the test that made them)
// until the process ends. This puts it back as it was before the first set-up: the record
// gone and each hub dropped once its configuration client has delivered its queued events.
//
//   void TearDown() override { depona::testing::resetCenter(); }

namespace depona::testing {

void resetCenter();

}  // namespace depona::testing
