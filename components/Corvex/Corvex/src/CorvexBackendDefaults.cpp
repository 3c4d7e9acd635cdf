#include "CorvexBackendDefaults.h"

#include "BackendSettings/BackendClients.h"

namespace corvex {

namespace {

void fillUnset(std::optional<std::string>& field, const std::string& fromFile) {
    if ((!field || field->empty()) && !fromFile.empty()) field = fromFile;
}

}  // namespace

CorvexConfig withBackendDefaults(CorvexConfig config,
                                 const std::optional<backend::BackendSettings>& backend) {
    config.httpSettings = backend::fillHttpSettings(config.httpSettings, backend);
    config.longLinkSettings = backend::fillLongLinkSettings(config.longLinkSettings, backend);
    if (!backend) return config;
    if (const backend::BackendAppKeys* keys = backend->appKeys(config.identifier.value_or(""))) {
        fillUnset(config.crellAppId, keys->crellAppId);
        fillUnset(config.crellAppKey, keys->crellAppKey);
        fillUnset(config.dataReportAppKey, keys->dataReportAppKey);
        fillUnset(config.loderoAppId, keys->loderoAppId);
        fillUnset(config.loderoAppKey, keys->loderoAppKey);
    }
    return config;
}

QANMacUpdateConfig withBackendDefaults(QANMacUpdateConfig config,
                                       const std::optional<backend::BackendSettings>& backend) {
    if (backend) fillUnset(config.updatePublicKey, backend->updatePublicKey);
    return config;
}

}  // namespace corvex
