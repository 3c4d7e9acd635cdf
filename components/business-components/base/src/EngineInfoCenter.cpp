#include "KestromBase/EngineInfoCenter.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "InfoValues.h"
#include "KestromBase/QANApkEngineStorageManager.h"
#include "KestromBase/QANDirectory.h"
#include "KestromBase/QANFile.h"
#include "KestromLog.h"
#include "PlistReader.h"
#include "QANMacTessel/QANMacTessel.h"

using kestrom::detail::int32Value;
using kestrom::detail::textValue;

namespace {

constexpr const char* kTag = "EngineInfoCenter";
constexpr const char* kDefaultLineText = "(默认线)";

std::string asciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string asciiUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string printedLine(const std::optional<std::string>& line) {
    return line ? *line : kDefaultLineText;
}

std::string infoPlistOf(const std::string& bundle) { return bundle + "/Contents/Info.plist"; }

std::optional<std::string> executableOf(const std::string& bundle,
                                        const std::optional<nlohmann::json>& info) {
    auto name = textValue(info, "CFBundleExecutable");
    if (!name || name->empty()) return std::nullopt;
    return bundle + "/Contents/MacOS/" + *name;
}

}  // namespace

EngineInfoCenter& EngineInfoCenter::shareInstance() {
    static EngineInfoCenter center;
    return center;
}

std::string EngineInfoCenter::getEnginePath() {
    auto& slots = QANApkEngineSlotManager::sharedManager();
    return slots.enginePathForSlot(slots.activeSlot());
}

std::string EngineInfoCenter::getEnginePathForSlot(QANApkEngineSlot slot) {
    return QANApkEngineSlotManager::sharedManager().enginePathForSlot(slot);
}

std::string EngineInfoCenter::getVMSPath() {
    return QANDirectory::getEngineApplicationSupportDir() + "/vms";
}

std::optional<std::string> EngineInfoCenter::getEngineExecutePath() {
    std::optional<nlohmann::json> info;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        info = engineConfig_;
    }
    if (!info) info = getEngineInfo();
    return executableOf(getEnginePath(), info);
}

std::string EngineInfoCenter::getEmuPath() {
    return QANApkEngineStorageManager::sharedManager().effectiveEmuPath();
}

std::optional<nlohmann::json> EngineInfoCenter::getEngineInfo() {
    const std::string plist = infoPlistOf(getEnginePath());
    if (!QANFile::isFileExistsAtPath(plist)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    engineConfig_ = kestrom::detail::readPlistDictionary(plist);
    return engineConfig_;
}

std::optional<nlohmann::json> EngineInfoCenter::cachedOrFresh(bool useCache) {
    if (useCache) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (engineConfig_) return engineConfig_;
    }
    return getEngineInfo();
}

std::optional<std::string> EngineInfoCenter::getEngineBuildNoStr(bool useCache) {
    return textValue(cachedOrFresh(useCache), "CFBundleVersion");
}

int64_t EngineInfoCenter::getEngineBuildNoNumber() {
    auto text = getEngineBuildNoStr(false);
    return text ? kestrom::detail::integerValueOfText(*text) : 0;
}

std::optional<std::string> EngineInfoCenter::getEngineAppVersionName(bool useCache) {
    return textValue(cachedOrFresh(useCache), "CFBundleShortVersionString");
}

std::optional<std::string> EngineInfoCenter::getEngineFullVersion() {
    return kestrom::detail::dottedVersion(getEngineAppVersionName(true), getEngineBuildNoStr(true));
}

std::optional<int32_t> EngineInfoCenter::getEngineVersionCode() {
    return int32Value(getEngineInfo(), "EngineVersionCode");
}

std::optional<int32_t> EngineInfoCenter::getEngineMinSupportAppVersionCode() {
    return int32Value(getEngineInfo(), "MinSupportAppStoreVersionCode");
}

std::optional<int32_t> EngineInfoCenter::getEngineMinAssociatedVmsVersionCode() {
    return int32Value(getEngineInfo(), "MinAssociatedVmsVersionCode");
}

std::optional<nlohmann::json> EngineInfoCenter::getEmuVersionCode() {
    auto info = getEngineInfo();
    if (!info) return std::nullopt;
    auto found = info->find("EmuVersionCode");
    if (found == info->end()) return std::nullopt;
    return *found;
}

void EngineInfoCenter::invalidateEngineConfigCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        engineConfig_.reset();
    }
    KESTROM_LOG_INFO(kTag, "engineConfig 缓存已失效");
}

std::optional<nlohmann::json> EngineInfoCenter::engineInfoForSlot(QANApkEngineSlot slot) {
    const std::string plist = infoPlistOf(getEnginePathForSlot(slot));
    if (!QANFile::isFileExistsAtPath(plist)) return std::nullopt;
    return kestrom::detail::readPlistDictionary(plist);
}

bool EngineInfoCenter::isEngineBundleCompleteForSlot(QANApkEngineSlot slot,
                                                     std::string* unavailableReason) {
    const std::string name = QANApkEngineSlotManager::slotNameForSlot(slot);
    const std::string path = getEnginePathForSlot(slot);
    auto info = engineInfoForSlot(slot);
    if (!info) {
        if (unavailableReason) {
            *unavailableReason = "[" + name + "] 引擎不存在或 Info.plist 不可读：" + path;
        }
        return false;
    }
    auto executable = executableOf(path, info);
    if (executable && QANFile::isFileExistsAtPath(*executable)) return true;
    if (unavailableReason) {
        *unavailableReason = "[" + name + "] 引擎可执行文件不存在：" + executable.value_or("(nil)");
    }
    return false;
}

bool EngineInfoCenter::enableUseEngineForSlot(QANApkEngineSlot slot,
                                              std::optional<int64_t> appVersionCode,
                                              std::string* unavailableReason) {
    const std::string name = QANApkEngineSlotManager::slotNameForSlot(slot);
    std::string reason;
    auto refuse = [&] {
        KESTROM_LOG_INFO(kTag, "enableUseEngineForSlot 失败：%@", reason.c_str());
        if (unavailableReason) *unavailableReason = reason;
        return false;
    };
    if (!isEngineBundleCompleteForSlot(slot, &reason)) return refuse();

    auto info = engineInfoForSlot(slot);
    auto minStore = int32Value(info, "MinSupportAppStoreVersionCode");
    if (appVersionCode && minStore && *appVersionCode < *minStore) {
        reason = "[" + name + "] 引擎要求商店版本 >= " + std::to_string(*minStore) + "，当前 " +
                 std::to_string(*appVersionCode);
        return refuse();
    }
    if (auto minVms = int32Value(info, "MinAssociatedVmsVersionCode")) {
        auto vmsCode = getVmsVersionCodeStr(false);
        if (!vmsCode || vmsCode->empty()) {
            reason = "[" + name + "] 无法读取当前 vms 版本号";
            return refuse();
        }
        const int64_t current = kestrom::detail::integerValueOfText(*vmsCode);
        if (current < *minVms) {
            reason = "[" + name + "] 引擎要求 vms 版本 >= " + std::to_string(*minVms) + "，当前 " +
                     std::to_string(current);
            return refuse();
        }
    }
    KESTROM_LOG_INFO(kTag, "enableUseEngineForSlot 通过：[%@] %@", name.c_str(),
                     getEnginePathForSlot(slot).c_str());
    return true;
}

void EngineInfoCenter::setRunningApplicationsProvider(QANRunningApplicationsProvider provider) {
    running_.setProvider(std::move(provider));
}

std::optional<QANApkEngineSlot> EngineInfoCenter::runningEngineSlot() {
    auto& slots = QANApkEngineSlotManager::sharedManager();
    for (const auto& app : running_.list()) {
        if (app.bundleIdentifier != kEngineBundleIdentifier) continue;
        if (auto slot = slots.slotForEnginePath(app.bundlePath)) return slot;
        KESTROM_LOG_WARN(kTag, "运行中的引擎不属于任何槽位，bundleURL=%@", app.bundlePath.c_str());
    }
    return std::nullopt;
}

bool EngineInfoCenter::isEngineExist() { return QANFile::isFileExistsAtPath(getEnginePath()); }

bool EngineInfoCenter::isVMSExist() { return QANFile::isFileExistsAtPath(getVMSPath()); }

bool EngineInfoCenter::enableUseEngine() {
    if (!isEngineExist()) {
        KESTROM_LOG_INFO(kTag, "engine is not exist.");
        return false;
    }
    auto executable = getEngineExecutePath();
    if (executable && QANFile::isFileExistsAtPath(*executable)) return true;
    KESTROM_LOG_INFO(kTag, "exe path is not exist.");
    return false;
}

bool EngineInfoCenter::enableUseVms() {
    if (!isVMSExist()) {
        KESTROM_LOG_INFO(kTag, "isVMSExist:%d", 0);
        return false;
    }
    auto& store = QANMacTessel::publicTessel();
    auto md5 = store.getStringForKey(std::string(kVmsMd5Key));
    if (!md5 || md5->empty()) {
        KESTROM_LOG_INFO(kTag, "md5值为空，无法判断当前版本是否为符合预期的版本");
        return false;
    }
    KESTROM_LOG_INFO(kTag, "当前版本md5：%@", md5->c_str());
    auto recorded = store.getStringForKey(getVmsUniqueKey(*md5));
    auto current = QANDirectory::generateDirectoryJsonStringFromPath(getVMSPath());
    if (recorded && current && *recorded == *current) return true;
    KESTROM_LOG_INFO(kTag, "enableUseVms is false. info:%@ dirInfo:%@",
                     recorded ? recorded->c_str() : nullptr, current ? current->c_str() : nullptr);
    return false;
}

std::optional<std::string> EngineInfoCenter::normalizedQemuVersionName(
    const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    std::string line = asciiLower(value.get<std::string>());
    if (line.empty() || line == "qemu2") return std::nullopt;
    return line;
}

bool EngineInfoCenter::isSameQemuVersionName(const std::optional<std::string>& a,
                                             const std::optional<std::string>& b) {
    const bool aEmpty = !a || a->empty();
    const bool bEmpty = !b || b->empty();
    if (aEmpty && bEmpty) return true;
    return a && b && *a == *b;
}

std::optional<std::string> EngineInfoCenter::qemuVersionNameFromVmsFileExtra(
    const nlohmann::json& fileExtra) {
    if (!fileExtra.is_string() || fileExtra.get<std::string>().empty()) return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(fileExtra.get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        KESTROM_LOG_ERROR(kTag, "解析vms fileExtra失败，按qemu2处理。error:%@",
                          parsed.is_discarded() ? "invalid JSON" : "not an object");
        return std::nullopt;
    }
    auto line = parsed.find("QemuVersionName");
    return line == parsed.end() ? std::nullopt : normalizedQemuVersionName(*line);
}

std::optional<std::string> EngineInfoCenter::activeEngineQemuVersionName() {
    auto info = getEngineInfo();
    if (!info) return std::nullopt;
    auto line = info->find("QemuVersionName");
    return line == info->end() ? std::nullopt : normalizedQemuVersionName(*line);
}

std::optional<std::string> EngineInfoCenter::localVmsQemuVersionName() {
    auto config = getVmsConfigDictWitchCache(false);
    if (!config) return std::nullopt;
    auto line = config->find("QemuVersionName");
    return line == config->end() ? std::nullopt : normalizedQemuVersionName(*line);
}

std::string EngineInfoCenter::vmsResIdForQemuVersionName(const std::optional<std::string>& line) {
    auto normal = line ? normalizedQemuVersionName(*line) : std::nullopt;
    return normal ? "VMS_" + asciiUpper(*normal) : "VMS";
}

std::string EngineInfoCenter::activeVmsResId() {
    return vmsResIdForQemuVersionName(activeEngineQemuVersionName());
}

bool EngineInfoCenter::isLocalVmsMatchedWithActiveEngine() {
    if (!isVMSExist()) return true;
    const auto engine = activeEngineQemuVersionName();
    const auto local = localVmsQemuVersionName();
    if (isSameQemuVersionName(local, engine)) return true;
    KESTROM_LOG_WARN(kTag, "本地vms(%@)与当前引擎(%@)实现线不匹配，需重新拉取对应的vms",
                     printedLine(local).c_str(), printedLine(engine).c_str());
    return false;
}

bool EngineInfoCenter::isVmsFileExtraMatchedWithActiveEngine(const nlohmann::json& fileExtra) {
    const auto engine = activeEngineQemuVersionName();
    const auto resource = qemuVersionNameFromVmsFileExtra(fileExtra);
    if (isSameQemuVersionName(resource, engine)) return true;
    KESTROM_LOG_INFO(kTag, "vms资源(%@)与当前引擎(%@)实现线不一致", printedLine(resource).c_str(),
                     printedLine(engine).c_str());
    return false;
}

std::optional<nlohmann::json> EngineInfoCenter::getVmsConfigDictWitchCache(bool useCache) {
    const std::string file = getVMSPath() + "/versions.json";
    if (!QANFile::isFileExistsAtPath(file)) {
        KESTROM_LOG_ERROR(kTag, "vms配置路径不存在");
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (useCache && vmsConfig_) return vmsConfig_;
    vmsConfig_ = QANFile::parseJSONFileAtPath(file);
    const std::string printed = vmsConfig_ ? vmsConfig_->dump() : "(null)";
    KESTROM_LOG_INFO(kTag, "当前vms配置信息:%@", printed.c_str());
    return vmsConfig_;
}

std::optional<std::string> EngineInfoCenter::getVmsVersionCodeStr(bool useCache) {
    return textValue(getVmsConfigDictWitchCache(useCache), "VmsVersionCode");
}

std::optional<std::string> EngineInfoCenter::getVmsBuildNoStr(bool useCache) {
    return textValue(getVmsConfigDictWitchCache(useCache), "BuildNo");
}

std::optional<std::string> EngineInfoCenter::getVmsVersionName(bool useCache) {
    return textValue(getVmsConfigDictWitchCache(useCache), "VmsVersionName");
}

std::optional<std::string> EngineInfoCenter::getVmsFullVersion(bool useCache) {
    auto config = getVmsConfigDictWitchCache(useCache);
    return kestrom::detail::dottedVersion(textValue(config, "VmsVersionName"),
                                          textValue(config, "BuildNo"));
}

bool EngineInfoCenter::isEmulatorRunning() {
    const auto apps = running_.list();
    return std::any_of(apps.begin(), apps.end(), [](const auto& app) {
        return app.bundleIdentifier == kEngineBundleIdentifier;
    });
}

bool EngineInfoCenter::isPackageRunning() {
    const auto apps = running_.list();
    return std::any_of(apps.begin(), apps.end(), [](const auto& app) {
        return app.bundleIdentifier.rfind("com.velmora.qanmac.app", 0) == 0 &&
               app.bundleIdentifier.find("com.velmora.macexe.") == std::string::npos;
    });
}

std::string EngineInfoCenter::getVmsUniqueKey(const std::string& text) { return "vmskey_" + text; }

std::optional<nlohmann::json> EngineInfoCenter::parseJSONStringToDictionary(
    const std::string& text) {
    if (text.empty()) {
        std::cerr << "输入为空，无法解析。" << std::endl;
        return std::nullopt;
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        std::cerr << "JSON 解析失败: invalid JSON" << std::endl;
        return std::nullopt;
    }
    if (!parsed.is_object()) {
        std::cerr << "JSON 解析成功，但根节点不是一个字典 (NSDictionary)。" << std::endl;
        return std::nullopt;
    }
    return parsed;
}
