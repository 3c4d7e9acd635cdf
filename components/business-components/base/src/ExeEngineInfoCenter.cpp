#include "KestromBase/ExeEngineInfoCenter.h"

#include <algorithm>

#include "InfoValues.h"
#include "KestromBase/QANDirectory.h"
#include "KestromBase/QANFile.h"
#include "KestromLog.h"
#include "PlistReader.h"

using kestrom::detail::int32Value;
using kestrom::detail::textValue;

namespace {

constexpr const char* kTag = "ExeEngineInfoCenter";

}  // namespace

ExeEngineInfoCenter& ExeEngineInfoCenter::sharedInstance() {
    static ExeEngineInfoCenter center;
    return center;
}

std::string ExeEngineInfoCenter::getExeEngineRootPath() {
    return QANDirectory::getMarketApplicationSupportDir() + "/ExeEngineDownload";
}

std::string ExeEngineInfoCenter::getExeEnginePath() {
    return getExeEngineRootPath() + "/wine-engine.app";
}

std::string ExeEngineInfoCenter::getExeEngineDownloadTempPath() {
    return getExeEngineRootPath() + "/temp";
}

std::string ExeEngineInfoCenter::getExeEngineInfoPlistPath() {
    return getExeEnginePath() + "/Contents/Info.plist";
}

std::optional<std::string> ExeEngineInfoCenter::getExeEngineExecutePath() {
    auto info = getExeEngineInfoPlist(true);
    auto name = textValue(info, "CFBundleExecutable");
    if (!name) {
        KESTROM_LOG_ERROR(kTag, "EXE引擎配置中未找到 CFBundleExecutable");
        return std::nullopt;
    }
    return getExeEnginePath() + "/Contents/MacOS/" + *name;
}

bool ExeEngineInfoCenter::isExeEngineExist() {
    return QANFile::isFileExistsAtPath(getExeEnginePath());
}

bool ExeEngineInfoCenter::isExeEngineAvailable() {
    if (!isExeEngineExist()) {
        KESTROM_LOG_INFO(kTag, "EXE引擎不存在");
        return false;
    }
    auto executable = getExeEngineExecutePath();
    if (executable && QANFile::isFileExistsAtPath(*executable)) return true;
    KESTROM_LOG_INFO(kTag, "EXE引擎可执行文件不存在");
    return false;
}

unsigned ExeEngineInfoCenter::getExeEngineInstallStatus() {
    if (!isExeEngineExist()) return 0;
    return isExeEngineAvailable() ? 1 : 3;
}

std::optional<nlohmann::json> ExeEngineInfoCenter::getExeEngineInfoPlist(bool useCache) {
    if (useCache) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (exeEngineConfig_) return exeEngineConfig_;
    }
    const std::string plist = getExeEngineInfoPlistPath();
    if (!QANFile::isFileExistsAtPath(plist)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    auto read = kestrom::detail::readPlistDictionary(plist);
    if (read) exeEngineConfig_ = read;
    return read;
}

std::optional<std::string> ExeEngineInfoCenter::getExeEngineBuildNoStr(bool useCache) {
    return textValue(getExeEngineInfoPlist(useCache), "CFBundleVersion");
}

std::optional<int64_t> ExeEngineInfoCenter::getExeEngineBuildNo() {
    auto text = getExeEngineBuildNoStr();
    if (!text) return std::nullopt;
    return kestrom::detail::integerValueOfText(*text);
}

std::optional<int32_t> ExeEngineInfoCenter::getExeEngineVersionCode() {
    return int32Value(getExeEngineInfoPlist(), "EngineVersionCode");
}

std::optional<std::string> ExeEngineInfoCenter::getExeEngineVersionName(bool useCache) {
    return textValue(getExeEngineInfoPlist(useCache), "CFBundleShortVersionString");
}

std::optional<std::string> ExeEngineInfoCenter::getExeEngineFullVersion() {
    return kestrom::detail::dottedVersion(getExeEngineVersionName(true),
                                          getExeEngineBuildNoStr(true));
}

std::optional<int32_t> ExeEngineInfoCenter::getExeEngineMinSupportAppVersionCode() {
    return int32Value(getExeEngineInfoPlist(), "MinSupportAppStoreVersionCode");
}

void ExeEngineInfoCenter::setRunningApplicationsProvider(QANRunningApplicationsProvider provider) {
    running_.setProvider(std::move(provider));
}

bool ExeEngineInfoCenter::isExeEngineRunning() {
    const auto apps = running_.list();
    return std::any_of(apps.begin(), apps.end(), [](const auto& app) {
        return app.bundleIdentifier == kExeEngineBundleIdentifier;
    });
}

bool ExeEngineInfoCenter::isPackageRunning() {
    const auto apps = running_.list();
    return std::any_of(apps.begin(), apps.end(), [](const auto& app) {
        return app.bundleIdentifier.find("com.velmora.macexe.") != std::string::npos;
    });
}

void ExeEngineInfoCenter::clearExeEngineInfoCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exeEngineConfig_.reset();
    }
    KESTROM_LOG_INFO(kTag, "EXE引擎配置缓存已清除");
}
