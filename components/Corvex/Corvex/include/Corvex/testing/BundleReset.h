#pragma once
// For test programs that run many fixtures in one process: the one-call set-up happens once
// per process and every service it sets up keeps its state until the process ends. This puts
// the whole bundle back as it was before the set-up: the facade itself (no set-up, no
// identifier watch, the real network monitor and clock), every service the set-up touches
// (each through its own test reset), the stores and, last, the loggers. It first runs the main
// queue until idle, so completions already queued land before the services go.
//
//   void TearDown() override { corvex::testing::resetBundle(); }

namespace corvex::testing {

void resetBundle();

}  // namespace corvex::testing
