#include "ServiceParts.h"

#include <chrono>
#include <string>

#include "QANMacTessel/QANMacTessel.h"
#include "Servalo/Engine/EngineServices.h"
#include "Servalo/Handler/HandlerWiring.h"
#include "Servalo/Handler/QANUpdateManager.h"
#include "Servalo/Handler/ServaloMessageHandler.h"
#include "Servalo/Helpers/ContextMenuProcess.h"
#include "Servalo/Helpers/HelpersWiring.h"
#include "Servalo/LongLink/start.h"
#include "Servalo/ProcessUtils.h"
#include "Servalo/Report/ServaloHeartbeatReporter.h"
#include "Servalo/StoreBundle.h"
#include "Servalo/Ticket/QANTicketHTTPServer.h"

namespace servalo {

namespace {

// Made when the centre's hooks are wired; lives as long as the process.
engine::EngineServices* engines = nullptr;

// The liveness monitor's clock: seconds of the monotonic clock.
double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

engine::HeartBeatSettings storedHeartBeatSettings() {
    // The message handler keeps the engine's own values in the service's private store.
    auto& store = QANMacTessel::sharedInstance();
    return engine::sanitisedHeartBeatSettings(
        store.getInt32ForKey(std::string("heartbeatcheckinterval"), 0),
        store.getInt32ForKey(std::string("heartbeattimeoutinterval"), 0));
}

void setFirstHeartBeat() { handler::ServaloMessageHandler::shared().setIsFirstHeartBeat(true); }

void wireCentre(QANMessageCenter::Environment& environment) {
    engine::EngineServicesOptions options;
    options.publicStore = &servicePublicStore();
    options.readHeartBeat = storedHeartBeatSettings;
    options.resetFirstHeartBeat = setFirstHeartBeat;
    static engine::EngineServices services(std::move(options));
    engines = &services;
    services.wire(environment);
    handler::wireServiceMessages(environment);
    // After the last engine connection the next heartbeat starts a new engine run.
    environment.roleLeft = [engineSide = environment.roleLeft](const std::string& role) {
        if (role == "engine") setFirstHeartBeat();
        if (engineSide) engineSide(role);
    };
}

void startServiceMessages(QANMessageCenter& center) {
    engines->attach(center);
    handler::PeerHooks peers;
    peers.engineMonitorCentre = [] { return engines->startHeartBeatMonitor(); };
    peers.engineHeartbeat = [] {
        engines->heartBeatMonitor().updateLastHeartbeatTime(monotonicSeconds());
    };
    peers.enginePong = [] { engines->heartBeatMonitor().deliverPong(true); };
    peers.exclusiveCheckResult = [](const nlohmann::json& message) {
        if (engine::EngineRouter* router = engines->router()) {
            router->handleExclusiveCheckResult(message);
        }
    };
    peers.completeProbe = [](const std::string& ticket, const std::string& result) {
        ticket::QANTicketHTTPServer::sharedInstance().completeRequest(ticket, result);
    };
    handler::startServiceMessageHandler(center, std::move(peers));
}

}  // namespace

LaterServices serviceParts() {
    LaterServices later;
    later.installStoreVersionBundleHook =
        report::ServaloHeartbeatReporter::installStoreVersionBundleHook;
    later.applyStoreVersionToZiriz = report::ServaloHeartbeatReporter::applyStoreVersionToZiriz;
    later.wireMessageCenter = wireCentre;
    later.wireStoreLifecycle = [](AppLifecycleMonitor::Environment& lifecycle) {
        lifecycle.needRestartMarket = [] {
            return handler::QANUpdateManager::shared().needRestartMarket();
        };
        lifecycle.clearNeedRestartMarket = [] {
            handler::QANUpdateManager::shared().setNeedRestartMarket(false);
        };
    };
    later.startBundleWatch = helpers::startMonitoring;
    later.startServiceMessageHandler = startServiceMessages;
    later.startLaunchTimer = [] {
        helpers::startLaunchTimer(servicePublicStore(), [] {
            ProcessUtils::sharedInstance().launchQANMacProcessWhenNotFound(true);
        });
    };
    later.startUpdateManager = [](QANMessageCenter& center) {
        handler::startUpdateManager(center, servicePublicStore());
    };
    later.startContextMenuLauncher = [] {
        // Lives as long as the process: the launcher's retries keep asking it.
        static helpers::ContextMenuProcess process(servicePublicStore(),
                                                   store_bundle::bundlePaths());
        helpers::startContextMenuLauncher({
            .isFeatureEnabled = [] { return process.isFeatureEnabled(); },
            .ensureBackgroundRunning = [] { process.ensureBackgroundRunning(); },
        });
    };
    later.startHealthAgentLauncher = [] {
        helpers::startHealthAgentLauncher(servicePublicStore());
    };
    later.startTicketServer = ticket::startTicketServer;
    later.startHeartbeatReporting = report::startServiceHeartbeat;
    later.startLongLink = longlink::start;
    return later;
}

}  // namespace servalo
