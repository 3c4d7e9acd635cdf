#pragma once
// How the program puts the service message handler and the update manager in place.
//
//   wireServiceMessages(centreEnv);                        // before the centre is made
//   startServiceMessageHandler(center, {.engineHeartbeat = ..., .enginePong = ...,
//                                       .exclusiveCheckResult = ..., .completeProbe = ...});
//   startUpdateManager(center, publicStore);
//   // the store's life-cycle monitor reads and clears the restart request:
//   lifecycle.needRestartMarket = [] { return QANUpdateManager::shared().needRestartMarket(); };
//   lifecycle.clearNeedRestartMarket = [] {
//       QANUpdateManager::shared().setNeedRestartMarket(false);
//   };
//   // when the last "engine" connection ends (roleLeft), the next heartbeat is a first one:
//   ServaloMessageHandler::shared().setIsFirstHeartBeat(true);

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Servalo/PublicKeyValueStore.h"
#include "Servalo/QANMessageCenter.h"

namespace servalo::handler {

// What other components of the service do for the handler.
struct PeerHooks {
    std::function<bool()> engineMonitorCentre;
    std::function<void()> engineHeartbeat;
    std::function<void()> enginePong;
    std::function<void(const nlohmann::json& message)> exclusiveCheckResult;
    std::function<void(const std::string& ticket, const std::string& result)> completeProbe;
};

// Hands every message to the service to the shared handler. The centre's hook names no
// sender, so the messages only the store or a shortcut may send are refused through it;
// `handleServiceMessageFrom` is the entry for a hook that passes the sender's connection.
void wireServiceMessages(QANMessageCenter::Environment& environment);
void handleServiceMessageFrom(const nlohmann::json& message, std::string_view bytes,
                              const std::optional<ConnectionInfo>& sender);

void startServiceMessageHandler(QANMessageCenter& center, PeerHooks peers);
void startUpdateManager(QANMessageCenter& center, PublicKeyValueStore& publicStore);

}  // namespace servalo::handler
