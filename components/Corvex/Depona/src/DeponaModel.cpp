#include "Depona/DeponaModel.h"

std::optional<DeponaConfigItem> DeponaConfigItem::fromJson(const nlohmann::json& j) {
    if (!j.is_object()) {
        return std::nullopt;
    }
    auto resId = j.find("resId");
    auto version = j.find("version");
    if (resId == j.end() || !resId->is_string() || version == j.end() ||
        !version->is_number_integer()) {
        return std::nullopt;
    }
    DeponaConfigItem item;
    item.resId = resId->get<std::string>();
    item.version = version->get<int64_t>();
    const auto text = [&j](const char* name) {
        auto it = j.find(name);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    item.downloadUrl = text("downloadUrl");
    item.md5 = text("md5");
    item.sceneId = text("sceneId");
    auto size = j.find("size");
    item.size = size != j.end() && size->is_number_integer() ? size->get<int64_t>() : 0;
    return item;
}
