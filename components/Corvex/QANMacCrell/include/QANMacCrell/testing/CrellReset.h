#pragma once
// For test programs that run many fixtures in one process: the shared facade is set up once
// per process. This puts it back as it was before the set-up (no configuration, hooks,
// attached log or remembered channel) together with the crash reporter and both monitors
// behind it (crash/testing/CrellReset.h, crashreporter/testing/MonitorsReset.h).
//
//   void TearDown() override { qanmac_crell::testing::resetCrell(); }

namespace qanmac_crell::testing {

void resetCrell();

}  // namespace qanmac_crell::testing
