#include "qan_engine/installed_app.h"

#include <nlohmann/json.hpp>

namespace qan_engine {

namespace {

std::string textMember(const nlohmann::json& value, const char* key) {
    auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int64_t numberMember(const nlohmann::json& value, const char* key) {
    auto found = value.find(key);
    return found != value.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

}  // namespace

nlohmann::json toJson(const InstalledApp& app) {
    return nlohmann::json{{"packageName", app.packageName}, {"appName", app.appName},
                          {"versionCode", app.versionCode}, {"versionName", app.versionName},
                          {"sourcePath", app.sourcePath},   {"manifestSource", app.manifestSource},
                          {"installTime", app.installTime}, {"sizeBytes", app.sizeBytes}};
}

InstalledApp installedAppFromJson(const nlohmann::json& value) {
    InstalledApp app;
    if (!value.is_object()) return app;
    app.packageName = textMember(value, "packageName");
    app.appName = textMember(value, "appName");
    app.versionCode = textMember(value, "versionCode");
    app.versionName = textMember(value, "versionName");
    app.sourcePath = textMember(value, "sourcePath");
    app.manifestSource = textMember(value, "manifestSource");
    app.installTime = numberMember(value, "installTime");
    app.sizeBytes = numberMember(value, "sizeBytes");
    return app;
}

}  // namespace qan_engine
