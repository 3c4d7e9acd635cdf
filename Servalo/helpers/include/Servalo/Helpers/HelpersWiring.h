#pragma once
// Starts the service's bundle watch and its keepers of other programs; each fills one slot of
// the service's start-up and lives until the process ends.
//
//   later.startBundleWatch = [&] { servalo::helpers::startMonitoring(center); };
//   later.startLaunchTimer = [&] { servalo::helpers::startLaunchTimer(publicStore, launch); };
//   later.startContextMenuLauncher = [&] { servalo::helpers::startContextMenuLauncher(control); };
//   later.startHealthAgentLauncher = [&] { servalo::helpers::startHealthAgentLauncher(store); };

#include <functional>

#include "Servalo/Helpers/QANVoduvaRorovLauncher.h"
#include "Servalo/PublicKeyValueStore.h"
#include "Servalo/QANMessageCenter.h"

namespace servalo::helpers {

// Watches the shortcut folder and the applications folder from now on; events are judged on
// the main queue, shortcut deletions go to the store through the centre's store delivery.
void startMonitoring(QANMessageCenter& center);

// Starts the store hidden at every screen lock (`launchStoreInBackground`, the centre's own).
void startLaunchTimer(PublicKeyValueStore& store, std::function<void()> launchStoreInBackground);

// The context-menu process control: whether the feature is on, and the background start of
// the host (nothing when it runs).
struct ContextMenuProcessControl {
    std::function<bool()> isFeatureEnabled;
    std::function<void()> ensureBackgroundRunning;
};
void startContextMenuLauncher(ContextMenuProcessControl control);

void startHealthAgentLauncher(PublicKeyValueStore& store);
// The health agent keeper's environment on this system: processes from /proc, starts and
// ends through signals, notifications from logind and the session bus.
QANVoduvaRorovLauncher::Environment healthAgentEnvironment(PublicKeyValueStore& store);

}  // namespace servalo::helpers
