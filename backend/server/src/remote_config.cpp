#include "remote_config.h"

#include <algorithm>

#include "catalogue.h"
#include "catalogue_format.h"

namespace qan_backend {

namespace {

using nlohmann::json;

json grayPackage(const std::string& baseUrl, const std::string& appId) {
    const json model = {{"status", 1},
                        {"tacticsId", "qan-backend"},
                        {"apkBasicInfo", {{"plistUrl", RemoteConfig::appcastUrl(baseUrl, appId)}}}};
    return {{"key", "gray_pkg_" + appId}, {"value", model.dump()}, {"switch", 1}};
}

}  // namespace

std::optional<RemoteConfig> RemoteConfig::load(const std::filesystem::path& file,
                                               std::string& error) {
    const auto data = readDataFile(file, error);
    if (!data) return std::nullopt;
    RemoteConfig config;
    const json configs = data->value("configs", json::array());
    const json ids = data->value("updateAppIds", json::array());
    if (!configs.is_array() || !ids.is_array()) {
        error = file.string() + ": configs and updateAppIds must be lists";
        return std::nullopt;
    }
    for (const json& entry : configs) {
        if (!entry.is_object() || !entry.value("key", json()).is_string()) {
            error = file.string() + ": a configuration has no text key";
            return std::nullopt;
        }
    }
    config.configs_ = configs;
    for (const json& id : ids) {
        if (!id.is_string() || !catalogue_format::isPlainFileName(id.get<std::string>())) {
            error = file.string() + ": an update app id is not a plain name";
            return std::nullopt;
        }
        config.updateAppIds_.push_back(id.get<std::string>());
    }
    return config;
}

HttpReply RemoteConfig::pull(const HttpRequestRecord& request, const std::string& baseUrl) const {
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) return errorReply(400, "the pull body is not a JSON object");
    std::vector<std::string> ids = updateAppIds_;
    const json asking = body.value("appId", json());
    if (asking.is_string() && catalogue_format::isPlainFileName(asking.get<std::string>()) &&
        std::find(ids.begin(), ids.end(), asking.get<std::string>()) == ids.end())
        ids.push_back(asking.get<std::string>());
    json configs = configs_;
    for (const auto& id : ids) configs.push_back(grayPackage(baseUrl, id));
    return jsonReply({{"configs", configs}});
}

std::optional<HttpReply> RemoteConfig::appcast(const std::string& path) {
    if (!path.starts_with(kAppcastPrefix) || !path.ends_with(".json")) return std::nullopt;
    const std::string name = path.substr(std::string(kAppcastPrefix).size());
    if (!catalogue_format::isPlainFileName(name)) return std::nullopt;
    return jsonReply({{"items", json::array()}});
}

std::string RemoteConfig::appcastUrl(const std::string& baseUrl, const std::string& appId) {
    return baseUrl + kAppcastPrefix + appId + ".json";
}

}  // namespace qan_backend
