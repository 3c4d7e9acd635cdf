#include "StorvaneCore/QANPageDataDiskCache.h"

#include <cmath>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "StoreLog.h"
#include "StorvaneCore/QANMainBundle.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "QANPageDataDiskCache";

// False for values JSON text cannot carry.
bool isPlainJson(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            return false;
        case nlohmann::json::value_t::number_float:
            return std::isfinite(value.get<double>());
        case nlohmann::json::value_t::object:
        case nlohmann::json::value_t::array:
            for (const auto& element : value) {
                if (!isPlainJson(element)) return false;
            }
            return true;
        default:
            return true;
    }
}

}  // namespace

QANPageDataDiskCache& QANPageDataDiskCache::sharedInstance() {
    static QANPageDataDiskCache cache(
        qan::paths::caches(QANMainBundle::main().bundleIdentifier().value_or("Storvane")) /
        "PageDataCache");
    return cache;
}

QANPageDataDiskCache::QANPageDataDiskCache(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        STORE_LOG_ERROR(kTag, "创建缓存目录失败: %@, error=%@", folder_.c_str(),
                        ec.message().c_str());
    }
}

fs::path QANPageDataDiskCache::filePathForKey(const std::string& key) const {
    if (key.empty()) return {};
    std::string name = key;
    for (char& c : name) {
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    // "." and ".." survive the replacement; as names they would leave the folder.
    if (name == "." || name == "..") name = std::string(name.size(), '_');
    return folder_ / (name + ".json");
}

void QANPageDataDiskCache::saveData(const nlohmann::json& data, const std::string& key) {
    if (!data.is_object() || key.empty()) return;
    std::string text;
    try {
        if (!isPlainJson(data)) throw std::invalid_argument("not JSON");
        text = data.dump();
    } catch (const std::exception&) {
        STORE_LOG_WARN(kTag, "saveData: 数据不是合法的 JSON 对象, key=%@", key.c_str());
        return;
    }
    const fs::path file = filePathForKey(key);
    queue_.async([key, file, text = std::move(text)] {
        std::string error;
        if (!qan::fileio::writeFileAtomically(file, text, error)) {
            STORE_LOG_ERROR(kTag, "写入缓存失败: key=%@, path=%@", key.c_str(), file.c_str());
            return;
        }
        STORE_LOG_INFO(kTag, "写入缓存成功: key=%@, size=%lu bytes", key.c_str(),
                       static_cast<unsigned long>(text.size()));
    });
}

std::optional<nlohmann::json> QANPageDataDiskCache::loadDataForKey(const std::string& key) const {
    const fs::path file = filePathForKey(key);
    if (file.empty()) return std::nullopt;
    std::string text;
    std::string error;
    switch (qan::fileio::readWholeFile(file, text, error)) {
        case qan::fileio::ReadOutcome::Missing:
            return std::nullopt;
        case qan::fileio::ReadOutcome::Failed:
            STORE_LOG_WARN(kTag, "读取缓存失败: key=%@, error=%@", key.c_str(), error.c_str());
            return std::nullopt;
        case qan::fileio::ReadOutcome::Read:
            break;
    }
    nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
    if (!data.is_object()) {
        STORE_LOG_WARN(kTag, "缓存反序列化失败或类型不符: key=%@, error=%@", key.c_str(),
                       data.is_discarded() ? "parse error" : data.type_name());
        return std::nullopt;
    }
    STORE_LOG_INFO(kTag, "命中磁盘缓存: key=%@", key.c_str());
    return data;
}

bool QANPageDataDiskCache::hasCacheForKey(const std::string& key) const {
    const fs::path file = filePathForKey(key);
    std::error_code ec;
    return !file.empty() && fs::exists(file, ec);
}

void QANPageDataDiskCache::removeCacheForKey(const std::string& key) {
    const fs::path file = filePathForKey(key);
    if (file.empty()) return;
    queue_.async([key, file] {
        std::error_code ec;
        fs::remove(file, ec);
        if (ec) {
            STORE_LOG_ERROR(kTag, "删除缓存失败: key=%@, error=%@", key.c_str(),
                            ec.message().c_str());
        }
    });
}

void QANPageDataDiskCache::flush() {
    queue_.sync([] {});
}
