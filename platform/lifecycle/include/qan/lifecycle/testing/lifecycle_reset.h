#pragma once
// For test programs that run many fixtures in one process: the shared lifecycle finishes
// launching once and terminates once per process. This puts it back into the launching phase.
// (The identity needs no hook: ProcessIdentity::set({}) restores the unset one.)
//
//   void TearDown() override { qan::lifecycle::testing::resetSharedLifecycle(); }

namespace qan::lifecycle::testing {

void resetSharedLifecycle();

}  // namespace qan::lifecycle::testing
