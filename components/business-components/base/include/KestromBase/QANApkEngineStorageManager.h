#pragma once
// Where the Android engine keeps its "emu" data folder, and the user's choice of another one.
//
//   auto& storage = QANApkEngineStorageManager::sharedManager();
//   std::string emu = storage.effectiveEmuPath();        // custom when reachable, else default
//   storage.setCustomEmuPath("/media/disk/emu");          // stored in the public store
//   uint64_t free = storage.availableCapacityBytesForPath("/media/disk/new/emu");
//   storage.requestMigrationToTargetEmuPath(target);     // the engine management moves it
//
// The custom location is the text under "apk_engine_emu_path" in the public key-value store
// (QANMacTessel must be set up). Both notifications are posted on the main queue with the
// manager as object. Nothing here moves data.

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* kQANApkEngineEmuPathKey = "apk_engine_emu_path";
inline constexpr const char* kQANApkEngineStorageDidChangeNotification =
    "QANApkEngineStorageDidChangeNotification";
// User info {"targetEmuPath": target}.
inline constexpr const char* kQANApkEngineStorageMigrateRequestNotification =
    "QANApkEngineStorageMigrateRequestNotification";

class QANApkEngineStorageManager {
  public:
    static QANApkEngineStorageManager& sharedManager();

    // The engine data root + "emu".
    std::string defaultEmuPath() const;
    // The stored location; an empty stored text counts as none.
    std::optional<std::string> customEmuPath() const;
    // Something exists at a non-empty path.
    bool isCustomEmuPathAvailable(const std::string& path) const;
    std::string effectiveEmuPath() const;
    // Trimmed; an empty result removes the stored location.
    void setCustomEmuPath(const std::string& path);
    // The trimmed parent + "emu", or "" for an empty parent.
    std::string composeEmuPathInsideParentDir(const std::string& parentDir) const;
    // Bytes of all regular files below effectiveEmuPath(); links and folders add nothing.
    uint64_t currentEmuTotalSize() const;
    // The nearest existing item at the path or above it.
    std::optional<std::string> _existingAncestorForPath(const std::string& path) const;
    // Free bytes for an unprivileged user on the volume that would hold the path; 0 unknown.
    uint64_t availableCapacityBytesForPath(const std::string& path) const;
    // An empty target is ignored.
    void requestMigrationToTargetEmuPath(const std::string& targetEmuPath);

  private:
    QANApkEngineStorageManager() = default;
};
