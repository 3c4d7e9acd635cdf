#include <nlohmann/json.hpp>

#include "upgrade/LUUpgradeModel.h"
#include "upgrade/LoderoUpgrader.h"

namespace {

using nlohmann::json;

std::string text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

int64_t number(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_string()) {
        try {
            return std::stoll(it->get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

}  // namespace

std::optional<LUUpgradeModel> LUUpgradeModel::fromJson(const std::string& source, QANError* error) {
    const json root = json::parse(source, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        if (error) *error = {LoderoUpgrader::kErrorDomain, 5004, "升级配置解析失败"};
        return std::nullopt;
    }
    LUUpgradeModel model;
    if (auto it = root.find("clientInfo"); it != root.end() && it->is_object()) {
        model.clientInfo.title = text(*it, "title");
        model.clientInfo.theDescription = text(*it, "theDescription");
    }
    model.status = number(root, "status");
    if (auto it = root.find("apkBasicInfo"); it != root.end() && it->is_object()) {
        auto info = std::make_shared<LUPackageBasicInfo>();
        info->pkgName = text(*it, "pkgName");
        info->md5 = text(*it, "md5");
        info->version = text(*it, "version");
        info->buildNoStr = text(*it, "buildNoStr");
        info->downloadUrl = text(*it, "downloadUrl");
        info->pkgSize = number(*it, "pkgSize");
        info->plistUrl = text(*it, "plistUrl");
        model.apkBasicInfo = std::move(info);
    }
    if (auto it = root.find("extra"); it != root.end() && it->is_object()) {
        std::map<std::string, std::string> extra;
        for (const auto& [key, value] : it->items()) {
            extra[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
        model.extra = std::move(extra);
    }
    if (auto it = root.find("updateStrategy"); it != root.end() && it->is_number_integer()) {
        model.updateStrategy = it->get<int64_t>();
    }
    model.tacticsId = text(root, "tacticsId");
    return model;
}
