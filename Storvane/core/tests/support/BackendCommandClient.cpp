#include "BackendCommandClient.h"

#include "BackendSettings/BackendClients.h"
#include "BackendSettings/BackendSettings.h"
#include "QANMacHttp/QANMacHttp.h"

namespace storvane::testing {

std::unique_ptr<QANMacHttp> backendCommandClient() {
    const std::optional<QANMacHttpSettings> settings =
        corvex::backend::fillHttpSettings(std::nullopt, corvex::backend::loadBackendSettings());
    if (!settings) return nullptr;
    QANMacHttpEnvironment quiet;
    quiet.intConfig = [](const std::string&, int64_t defaultValue) { return defaultValue; };
    quiet.readEnvType = [] { return int64_t{0}; };
    quiet.writeEnvType = [](int64_t) {};
    quiet.sentu36 = [] { return std::string(); };
    quiet.currentLogin = [] { return QANLoginInfo{}; };
    quiet.reportEvent = [](const std::string&, const nlohmann::json&) {};
    return std::make_unique<QANMacHttp>(std::move(quiet), *settings);
}

}  // namespace storvane::testing
