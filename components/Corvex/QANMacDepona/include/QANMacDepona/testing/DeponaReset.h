#pragma once
// For test programs that run many fixtures in one process: the facade is set up once per
// process. This puts it back as it was before the set-up (every field cleared, its hub
// dropped) and resets the resource centre behind it (Depona/testing/CenterReset.h).
//
//   void TearDown() override { qanmac_depona::testing::resetDepona(); }

namespace qanmac_depona::testing {

void resetDepona();

}  // namespace qanmac_depona::testing
