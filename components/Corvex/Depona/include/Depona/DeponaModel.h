#pragma once
// A resource as the service publishes it (DeponaConfigItem) and as it lies on disk once
// loaded (DeponaModel).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct DeponaConfigItem {
    std::string resId;
    int64_t version = 0;
    std::string downloadUrl;
    std::string md5;  // lower-case hex; empty: not checked
    int64_t size = 0;
    std::string sceneId;

    // From a configuration value {"resId", "version", "downloadUrl", "md5", "size", "sceneId"};
    // none unless it names a resource id and a version.
    static std::optional<DeponaConfigItem> fromJson(const nlohmann::json& j);
};

struct DeponaModel {
    std::string resId;
    int64_t version = 0;
    std::string taskId;
    int64_t size = 0;
    std::string md5;
    std::string crc32;
    std::map<std::string, std::string> innerMd5Map;
    std::map<std::string, std::string> innerCrc32Map;
    std::string downloadUrl;
    std::string fileExtra;
    bool noNeedUnZip = true;
    std::string localPath;
    std::string sourceLocalPath;
    int64_t timestamp = 0;
    bool isPresetResource = false;
};

// Resource states of Depona::resStatusWithId.
enum DeponaResStatus : int64_t {
    DeponaResStatusLatest = 0,
    DeponaResStatusNotDownloaded = 1,
    DeponaResStatusOutdated = 2,
    DeponaResStatusInvalid = 3,
    DeponaResStatusInvalidClosed = 4,
    DeponaResStatusNone = 5,
    DeponaResStatusNoConfig = 6,
    DeponaResStatusNotInitialized = 7,
};
