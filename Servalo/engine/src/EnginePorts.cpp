#include "Servalo/Engine/EnginePorts.h"

#include "Servalo/PublicKeyValueStore.h"
#include "Servalo/QANMessageCenter.h"

namespace servalo::engine {

EnginePorts portsFor(QANMessageCenter& center, PublicKeyValueStore* store) {
    EnginePorts ports;
    ports.queueFor = [&center](const std::string& role) -> QANMsgQueue& {
        return center.msgQueueForProcess(role);
    };
    ports.isConnected = [&center](const std::string& role) {
        return center.isProcessRegister(role);
    };
    ports.toStore = [&center](const nlohmann::json& m, std::string_view bytes) {
        center.handleToStoreEvent(m, bytes);
    };
    ports.toStoreWhenConnected = [&center](const nlohmann::json& m, std::string_view bytes) {
        center.handleToStoreEventWhenConnect(m, bytes);
    };
    ports.forwardTo = [&center](const std::string& role, std::string_view bytes) {
        center.forwardMessageTo(role, bytes);
    };
    ports.broadcast = [&center](const nlohmann::json& m, std::string_view bytes) {
        center.handleBoastcastEvent(m, bytes);
    };
    if (store != nullptr) {
        ports.setPublicBool = [store](const std::string& key, bool value) {
            store->setBool(key, value);
        };
    }
    return ports;
}

}  // namespace servalo::engine
