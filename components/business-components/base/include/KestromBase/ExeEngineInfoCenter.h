#pragma once
// Where the Windows engine lies, whether it is there and usable, and which versions it carries.
// Reads only.
//
//   auto& exe = ExeEngineInfoCenter::sharedInstance();
//   if (exe.getExeEngineInstallStatus() == 1) start(*exe.getExeEngineExecutePath());
//   exe.clearExeEngineInfoCache();   // after the bundle was replaced
//
// The cache holds the last Info.plist that was read successfully; an unreadable file keeps it.
// Any thread may call.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromBase/QANRunningApplications.h"

inline constexpr const char* kExeEngineBundleIdentifier = "com.velmora.qanmac.wine.engine";

class ExeEngineInfoCenter {
  public:
    static ExeEngineInfoCenter& sharedInstance();

    // Store data root + "ExeEngineDownload"; none of these is created here.
    std::string getExeEngineRootPath();
    std::string getExeEnginePath();              // root + "wine-engine.app"
    std::string getExeEngineDownloadTempPath();  // root + "temp"
    std::string getExeEngineInfoPlistPath();     // bundle + "Contents/Info.plist"
    std::optional<std::string> getExeEngineExecutePath();

    bool isExeEngineExist();
    bool isExeEngineAvailable();
    // 0 no bundle, 1 bundle and executable, 3 bundle without executable.
    unsigned getExeEngineInstallStatus();

    std::optional<nlohmann::json> getExeEngineInfoPlist(bool useCache = false);
    std::optional<std::string> getExeEngineBuildNoStr(bool useCache = false);
    std::optional<int64_t> getExeEngineBuildNo();
    std::optional<int32_t> getExeEngineVersionCode();
    std::optional<std::string> getExeEngineVersionName(bool useCache = false);
    std::optional<std::string> getExeEngineFullVersion();
    std::optional<int32_t> getExeEngineMinSupportAppVersionCode();

    bool isExeEngineRunning();
    bool isPackageRunning();
    void clearExeEngineInfoCache();

    // Where the running applications come from (QANRunningApplications::list by default).
    void setRunningApplicationsProvider(QANRunningApplicationsProvider provider);

  private:
    ExeEngineInfoCenter() = default;

    std::mutex mutex_;
    std::optional<nlohmann::json> exeEngineConfig_;
    QANRunningApplicationsSource running_;
};
