#pragma once
// For test programs that run many fixtures in one process: both monitors keep what they were
// told until the process ends, and the cold launch ends once. These put each back as it was
// at the process start: the crash monitor with its reports written so far dropped, no user
// values and both report kinds enabled; the launch monitor with empty records and the cold
// launch open.
//
//   void TearDown() override {
//       crashreporter::testing::resetCrashMonitor();
//       crashreporter::testing::resetLaunchMonitor();
//   }

namespace crashreporter::testing {

void resetCrashMonitor();
void resetLaunchMonitor();

}  // namespace crashreporter::testing
