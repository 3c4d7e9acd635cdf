#pragma once
// The last good backend answer of each store page, kept on disk so the page can still show
// content when a later request fails.
//
//   auto& cache = QANPageDataDiskCache::sharedInstance();
//   cache.saveData(response["data"], "QANHomePage_main");            // written in the background
//   std::optional<nlohmann::json> data = cache.loadDataForKey("QANHomePage_main");
//
// One JSON object per key, in "<Caches>/<bundle id>/PageDataCache/<key>.json"; the characters
// / \ : * ? " < > | of a key become "_". Writes and deletes run in order on the serial queue
// "com.qan.macapp.PageDataDiskCache" and replace the file atomically, so a reader never sees a
// half-written file; reads run on the caller's thread.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qan/dispatch/serial_queue.h"

class QANPageDataDiskCache {
  public:
    static QANPageDataDiskCache& sharedInstance();

    // Creates the folder when missing (a failure is logged; later writes then fail).
    explicit QANPageDataDiskCache(std::filesystem::path folder);
    QANPageDataDiskCache(const QANPageDataDiskCache&) = delete;
    QANPageDataDiskCache& operator=(const QANPageDataDiskCache&) = delete;

    // Only a JSON object under a non-empty key; a value JSON cannot carry (text that is not
    // UTF-8, binary data) is refused with a warning and nothing is written.
    void saveData(const nlohmann::json& data, const std::string& key);
    std::optional<nlohmann::json> loadDataForKey(const std::string& key) const;
    bool hasCacheForKey(const std::string& key) const;
    void removeCacheForKey(const std::string& key);
    // Empty for an empty key.
    std::filesystem::path filePathForKey(const std::string& key) const;
    const std::filesystem::path& cacheDirectoryPath() const { return folder_; }
    // Waits for the writes and deletes queued so far.
    void flush();

  private:
    std::filesystem::path folder_;
    qan::dispatch::SerialQueue queue_{"com.qan.macapp.PageDataDiskCache"};
};
