#pragma once
// For test programs that run many fixtures in one process: the shared facade is set up once
// per process. This puts it back as it was before the set-up (no key, hooks, common values or
// observers, foreground) together with the analytics SDK behind it (ziriz/testing/ReportReset.h).
//
//   void TearDown() override { qanmac_data_report::testing::resetDataReport(); }

namespace qanmac_data_report::testing {

void resetDataReport();

}  // namespace qanmac_data_report::testing
