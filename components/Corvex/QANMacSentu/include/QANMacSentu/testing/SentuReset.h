#pragma once
// For test programs that run many fixtures in one process: the shared facade is set up once
// per process. This puts it back as it was before the set-up: its service stopped, its
// identifiers, pending callbacks, token-exchange proxy and reachability provider forgotten.
//
//   void TearDown() override { qanmac_sentu::testing::resetSentu(); }

namespace qanmac_sentu::testing {

void resetSentu();

}  // namespace qanmac_sentu::testing
