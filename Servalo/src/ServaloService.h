#pragma once
// The service's start-up and run, in the order its components come up.

#include <functional>

#include "Servalo/AppLifecycleMonitor.h"
#include "Servalo/QANMessageCenter.h"

namespace servalo {

// Slots for the service's components that come up after the message centre and are built
// elsewhere; an empty slot is skipped, in start-up order.
struct LaterServices {
    std::function<void()> installStoreVersionBundleHook;  // heartbeat reporter's version hook
    std::function<void()> applyStoreVersionToZiriz;       // store version into analytics
    // Fills the centre's hooks (service messages, engine routing and readiness, departures)
    // before the centre is made.
    std::function<void(QANMessageCenter::Environment&)> wireMessageCenter;
    // Completes the store's life-cycle monitor (the restart request of an update).
    std::function<void(AppLifecycleMonitor::Environment&)> wireStoreLifecycle;
    std::function<void(QANMessageCenter&)> startBundleWatch;  // store and shortcut bundles
    // Messages to "service" and the engine services; in place before the centre accepts.
    std::function<void(QANMessageCenter&)> startServiceMessageHandler;
    std::function<void()> startLaunchTimer;  // store start at screen lock
    std::function<void(QANMessageCenter&)> startUpdateManager;
    std::function<void()> startContextMenuLauncher;
    std::function<void()> startHealthAgentLauncher;
    std::function<void()> startTicketServer;  // only while "domainProbeEnabled" is on
    std::function<void()> startHeartbeatReporting;
    std::function<void(QANMessageCenter&)> startLongLink;
};

// The product's public key-value store as the service uses it; the same for every caller.
class PublicKeyValueStore;
PublicKeyValueStore& servicePublicStore();

// Runs until the process is ended from outside; returns the exit status otherwise (0 when
// another service answers on the socket, 1 when the socket cannot be set up).
int runService(const LaterServices& later = {});

}  // namespace servalo
