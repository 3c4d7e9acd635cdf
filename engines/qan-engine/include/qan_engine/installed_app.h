#pragma once
// One app the stand-in engine has installed, as kept in its install record.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qan_engine {

struct InstalledApp {
    std::string packageName;
    std::string appName;
    std::string versionCode;
    std::string versionName;
    std::string sourcePath;      // the package file the install came from
    std::string manifestSource;  // "aapt" or "fileName": where the names above were read
    int64_t installTime = 0;     // seconds since 1970
    int64_t sizeBytes = 0;       // of the package file

    bool operator==(const InstalledApp&) const = default;
};

nlohmann::json toJson(const InstalledApp& app);
// Empty package name when `value` is not an app record.
InstalledApp installedAppFromJson(const nlohmann::json& value);

}  // namespace qan_engine
