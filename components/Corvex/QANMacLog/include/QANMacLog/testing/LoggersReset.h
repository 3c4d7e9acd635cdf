#pragma once
// For test programs that run many fixtures in one process: a logger's files stay open under
// the folders of the test that set it up, and a later set-up of the same file prefix joins
// them. This puts the facade back as it was before the first set-up: every logger flushed,
// its files closed (also where a service still holds it, which then writes nothing) and
// dropped, and both bypass handlers removed.
//
//   void TearDown() override { qanmaclog::testing::resetLoggers(); }

namespace qanmaclog::testing {

void resetLoggers();

}  // namespace qanmaclog::testing
