#pragma once
// The message centre's operations that the engine rules use, so the rules can be driven
// against the real centre or a stand-in.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Servalo/QANMsgQueue.h"

namespace servalo {
class QANMessageCenter;
class PublicKeyValueStore;
}  // namespace servalo

namespace servalo::engine {

struct EnginePorts {
    using Message = nlohmann::json;

    std::function<QANMsgQueue&(const std::string& role)> queueFor;
    // The role has a live registered connection.
    std::function<bool(const std::string& role)> isConnected;
    // To the store, starting it hidden when it is absent.
    std::function<void(const Message& message, std::string_view bytes)> toStore;
    // To the store only while it is connected.
    std::function<void(const Message& message, std::string_view bytes)> toStoreWhenConnected;
    // Written straight to the role's newest connection; dropped when there is none.
    std::function<void(const std::string& role, std::string_view bytes)> forwardTo;
    // Through the broadcast handling, life-event reactions included.
    std::function<void(const Message& message, std::string_view bytes)> broadcast;
    // The public key-value store's boolean keys.
    std::function<void(const std::string& key, bool value)> setPublicBool;
};

// Ports onto a running message centre.
// Ports onto a running message centre; `store` may be null (the key is then not mirrored).
EnginePorts portsFor(QANMessageCenter& center, PublicKeyValueStore* store);

}  // namespace servalo::engine
