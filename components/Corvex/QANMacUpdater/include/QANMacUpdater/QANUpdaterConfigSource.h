#pragma once
// Where an updater's gray-release configuration ("gray_pkg_<appId>") comes from: the remote
// configuration service, asked with the updated target's own application id and key and the
// upgrader's current device identity. Pulled values are kept in the service's store, so the
// last configuration is known at the next start before any pull.
//
//   upgrader->setConfigSource(QANUpdaterConfigSource::make(*configuration, upgrader));
//
// Requests go through the services' HTTP implementation (FRNetworkImpl), which has an endpoint
// once the bundle's set-up found a configuration host in backend.json; until then every pull
// fails with that implementation's "no endpoint configured".

#include <memory>

#include "upgrade/LoderoUpgradeConfiguration.h"
#include "upgrade/LoderoUpgrader.h"

namespace QANUpdaterConfigSource {

// The service is made on first use. `upgrader` is held weakly.
LUConfigSource make(const LoderoUpgradeConfiguration& configuration,
                    std::weak_ptr<LoderoUpgrader> upgrader);

}  // namespace QANUpdaterConfigSource
