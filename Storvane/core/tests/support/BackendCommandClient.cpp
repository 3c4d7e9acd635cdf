#include "BackendCommandClient.h"

#include "BackendSettings/BackendClients.h"
#include "BackendSettings/BackendSettings.h"
#include "QANMacHttp/QANMacHttp.h"

namespace storvane::testing {

std::unique_ptr<QANMacHttp> backendCommandClient() {
    const std::optional<QANMacHttpSettings> settings =
        corvex::backend::fillHttpSettings(std::nullopt, corvex::backend::loadBackendSettings());
    if (!settings) return nullptr;
    return std::make_unique<QANMacHttp>(QANMacHttpEnvironment::standalone(), *settings);
}

}  // namespace storvane::testing
