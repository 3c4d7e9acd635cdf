#pragma once
// For test programs that run many fixtures in one process: the shared facade starts its check
// cycle once per process and keeps its proxy and key. This ends that cycle (a check scheduled
// or running before the reset does nothing further; one running on the facade's queue is
// waited for) and puts the facade back as it was before initQANMacLogin().
//
//   void TearDown() override { qanmac_login::testing::resetLogin(); }

namespace qanmac_login::testing {

void resetLogin();

}  // namespace qanmac_login::testing
