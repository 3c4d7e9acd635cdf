#pragma once
// For test programs that run many fixtures in one process: the facade is set up once per
// process, so a fixture that sets it up puts it back as it was before the set-up (its
// service dropped once its queued events are delivered, every field and flag cleared).
//
//   void TearDown() override { qanmac_lodero::testing::resetConfig(); }

namespace qanmac_lodero::testing {

void resetConfig();

}  // namespace qanmac_lodero::testing
