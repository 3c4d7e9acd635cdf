#pragma once
// For test programs that run many fixtures in one process: the shared analytics SDK starts
// once per process and keeps its events. This puts it back as it was before the start: no key,
// folder, identifiers or app version, and both queues empty with their drop counts at zero.
//
//   void TearDown() override { ziriz::testing::resetReport(); }

namespace ziriz::testing {

void resetReport();

}  // namespace ziriz::testing
