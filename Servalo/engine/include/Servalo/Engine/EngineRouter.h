#pragma once
// The path of a message bound for an engine: the gate every `startApp` passes (an
// exclusivity check between the two engines that the store decides), the records of which
// shortcut processes are linked to which engine, and the queueing step that keeps the
// message in the engine's queue, asks the store to start an absent engine and tells the
// requester that a connected engine is still launching.
//
//   EngineRouter router(ports, state);
//   router.handleToEngineTypeEvent(message, bytes, "wine");     // on the processing queue
//   router.handleExclusiveCheckResult(storeVerdict);              //
//   "checkExclusiveForOpenAppResult"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Servalo/Engine/EngineErrorCodes.h"
#include "Servalo/Engine/EnginePorts.h"
#include "Servalo/Engine/EngineState.h"

namespace servalo::engine {

class EngineRouter {
  public:
    using Message = nlohmann::json;

    EngineRouter(EnginePorts ports, EngineState& state);

    // Both take the message and its bytes over: they end in the engine's queue.
    void handleToEngineTypeEvent(Message message, std::string bytes, const std::string& engineRole);
    void continueHandleToEngineTypeEvent(Message message, std::string bytes,
                                         const std::string& engineRole);

    // For a message the centre queued itself (without the gate): what the queueing step adds
    // beyond queueing, but for the `openUrl` thinning, which must come before the queueing.
    void afterQueuedElsewhere(const Message& message, const std::string& engineRole, bool connected,
                              bool ready);

    void sendExclusiveCheckRequest(const std::string& sender, const std::string& engineRole,
                                   std::optional<int64_t> requesterPid);
    void handleExclusiveCheckResult(const Message& message);
    void cancelPendingExclusiveChecksOnStoreDisconnect();

    void sendStartEngineMsg(const std::string& requester, const std::string& engineRole,
                            bool allowBackgroundStart = false);
    void sendEngineIsLaunchingMsg(const std::string& requester, const std::string& engineRole);

    bool hasPendingExclusiveCheck(const std::string& sender) const;

  private:
    struct PendingCheck {
        Message msg;
        std::string msgData;
        std::string processType;
    };

    // Returns false when the `startApp` is dropped or held for the store's verdict.
    bool passStartAppGate(const Message& message, std::string_view bytes,
                          const std::string& engineRole);
    void noteQuitEngine(const Message& message, const std::string& engineRole);
    // What asking for an absent or starting engine needs of a message, read before the queue
    // takes the message over.
    struct EngineAsk {
        std::string action;
        std::string sender;
        bool backgroundStart = false;
    };
    static EngineAsk engineAskOf(const Message& message);
    void askForEngine(const EngineAsk& ask, const std::string& engineRole, bool connected,
                      bool ready);
    void recordLink(const std::string& sender, std::optional<int64_t> pid,
                    const std::string& engineRole);
    void refuse(const PendingCheck& check, const std::string& sender);

    EnginePorts ports_;
    EngineState& state_;
    mutable std::mutex checksMutex_;
    std::map<std::string, PendingCheck> pendingExclusiveChecks_;
};

}  // namespace servalo::engine
