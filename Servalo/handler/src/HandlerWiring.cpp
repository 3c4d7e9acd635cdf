#include "Servalo/Handler/HandlerWiring.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <thread>

#include "KestromApps/QANWorkspace.h"
#include "QANMacTessel/QANMacTessel.h"
#include "Servalo/Handler/QANUpdateManager.h"
#include "Servalo/Handler/ServaloMessageHandler.h"
#include "Servalo/Handler/ServiceCenter.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/operation_queue.h"

namespace servalo::handler {

namespace {

qan::dispatch::OperationQueue& backgroundQueue() {
    static qan::dispatch::OperationQueue queue;
    return queue;
}

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string openBundle(const std::filesystem::path& bundle) {
    std::string failure;
    QANWorkspace::shared()->openApplication(
        bundle.string(), {}, [&failure](std::optional<pid_t> pid, const std::string& error) {
            if (!pid) failure = error.empty() ? std::string("not started") : error;
        });
    return failure;
}

}  // namespace

void wireServiceMessages(QANMessageCenter::Environment& environment) {
    environment.serviceMessageHandler = [](const nlohmann::json& message, std::string_view bytes,
                                           const ConnectionInfo& sender) {
        handleServiceMessageFrom(message, bytes, sender);
    };
}

void handleServiceMessageFrom(const nlohmann::json& message, std::string_view bytes,
                              const std::optional<ConnectionInfo>& sender) {
    ServaloMessageHandler::shared().handleMessage(message, bytes, sender);
}

void startServiceMessageHandler(QANMessageCenter& center, PeerHooks peers) {
    ServaloMessageHandler::Hooks hooks;
    hooks.storeInterval = [](const std::string& key, int32_t seconds) {
        QANMacTessel::sharedInstance().setInt32(seconds, key);
    };
    hooks.engineMonitorCentre = std::move(peers.engineMonitorCentre);
    hooks.engineHeartbeat = std::move(peers.engineHeartbeat);
    hooks.enginePong = std::move(peers.enginePong);
    hooks.exclusiveCheckResult = std::move(peers.exclusiveCheckResult);
    hooks.completeProbe = std::move(peers.completeProbe);
    hooks.updateManager = &QANUpdateManager::shared();
    hooks.runInBackground = [](ServaloMessageHandler::Task task) {
        backgroundQueue().addOperation(std::move(task));
    };
    hooks.runOnMain = [](ServaloMessageHandler::Task task) {
        qan::dispatch::mainQueue().async(std::move(task));
    };
    hooks.processExists = processExists;
    hooks.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    hooks.openBundle = openBundle;
    ServaloMessageHandler& handler = ServaloMessageHandler::shared();
    handler.setHooks(std::move(hooks));
    handler.setCenter(std::make_shared<CenterAdapter>(center));
}

void startUpdateManager(QANMessageCenter& center, PublicKeyValueStore& publicStore) {
    QANUpdateManager& manager = QANUpdateManager::shared();
    // Only the store is filled in here; the process checks keep their defaults.
    manager.setPublicStore(&publicStore);
    manager.setCenter(std::make_shared<CenterAdapter>(center));
    manager.startObserving();
}

}  // namespace servalo::handler
