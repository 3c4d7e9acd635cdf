#include "StorvaneCore/QANJsonCmdPackageNameRewrite.h"

#include "Parcelon/QANSteamGameRiskAlertManager.h"
#include "QANMacHttp/QANMacJsonCmdRequest.h"

void QANJsonCmdPackageNameRewrite::install() {
    QANMacJsonCmdRequest::setParametersRewrite(rewrite);
}

std::optional<nlohmann::json> QANJsonCmdPackageNameRewrite::rewrite(
    const QANMacJsonCmdRequest& request, const nlohmann::json& parameters) {
    if (!request.isV3() || !parameters.is_object()) return std::nullopt;
    std::optional<nlohmann::json> copy;
    auto pkg = parameters.find("pkg_name");
    if (pkg != parameters.end() && pkg->is_string()) {
        const std::string online =
            QANSteamGameRiskAlertManager::onlinePkgNameFromLocalPkgName(pkg->get<std::string>());
        if (online != pkg->get<std::string>()) {
            copy = parameters;
            (*copy)["pkg_name"] = online;
        }
    }
    auto groups = parameters.find("groups");
    if (groups != parameters.end() && groups->is_array() && !groups->empty()) {
        nlohmann::json mapped = nlohmann::json::array();
        bool changed = false;
        for (const nlohmann::json& element : *groups) {
            if (!element.is_string()) {
                mapped.push_back(element);
                continue;
            }
            const std::string online = QANSteamGameRiskAlertManager::onlinePkgNameFromLocalPkgName(
                element.get<std::string>());
            changed = changed || online != element.get<std::string>();
            mapped.push_back(online);
        }
        if (changed) {
            if (!copy) copy = parameters;
            (*copy)["groups"] = std::move(mapped);
        }
    }
    return copy;
}
