#include "StorvaneShell/DockUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

#include <QApplication>
#include <QIcon>

#include "KestromApps/QANAppBundle.h"
#include "KestromApps/QANLaunchPadHelper.h"
#include "KestromBase/QANPlistReader.h"
#include "StorvaneApp/DesktopRegistration.h"
#include "StorvaneApp/InstallLog.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvaneShell/QtStoreShell.h"
#include "StorvaneShell/StoreAppIcon.h"
#include "qan/defaults/defaults.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;
using qan::defaults::Array;
using qan::defaults::Defaults;
using qan::defaults::Dictionary;
using qan::defaults::Value;

namespace {

// What the dock's own code prints for "not found" in its index logs.
constexpr long long kNotFound = std::numeric_limits<long long>::max();

void dockLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dockLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = formatText(format, args);
    va_end(args);
    InstallLog::shared().log(DockUtils::kTag, message);
}

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

const char* orEmptyMark(const std::optional<std::string>& text) {
    return text && !text->empty() ? text->c_str() : "(空)";
}

long long printableIndex(const std::optional<std::size_t>& index) {
    return index ? static_cast<long long>(*index) : kNotFound;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return lowered(a) == lowered(b);
}

const Dictionary* dictionaryAt(const Value& value, const char* key) {
    const Dictionary* dict = value.get<Dictionary>();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : it->second.get<Dictionary>();
}

std::optional<std::string> textAt(const Dictionary* dict, const char* key) {
    if (!dict) return std::nullopt;
    auto it = dict->find(key);
    if (it == dict->end()) return std::nullopt;
    const std::string* text = it->second.get<std::string>();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string> labelOfItem(const Value& item) {
    return textAt(dictionaryAt(item, "tile-data"), "file-label");
}

struct Identity {
    std::optional<std::string> promotionId;
    std::optional<std::string> productName;
};

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    return text && !text->empty() ? text : std::nullopt;
}

Identity identityOf(const QANMainBundle& bundle) {
    Identity identity;
    identity.promotionId = bundle.stringForInfoKey("QANPromotionBundleId");
    identity.productName = nonEmpty(bundle.stringForInfoKey("CFBundleDisplayName"));
    if (!identity.productName)
        identity.productName = nonEmpty(bundle.stringForInfoKey("CFBundleName"));
    return identity;
}

std::string promotionText(const std::optional<std::string>& promotionId) {
    return promotionId && !promotionId->empty() ? *promotionId : "(商店版)";
}

// An item matches the app by equal non-empty bundle identifiers, else by equal non-empty
// normalised paths (letter case ignored).
bool itemMatches(const Value& item, const std::string& bundleId, const std::string& path) {
    if (!item.get<Dictionary>()) return false;
    const std::optional<std::string> itemId = DockUtils::bundleIdFromDockItem(item);
    if (!bundleId.empty() && itemId && *itemId == bundleId) return true;
    const std::optional<std::string> itemPath = DockUtils::extractPathFromDockItem(item);
    if (!itemPath || path.empty()) return false;
    const std::string normalised = DockUtils::normalizePath(*itemPath);
    return !normalised.empty() && equalIgnoringCase(normalised, path);
}

qan::dispatch::SerialQueue& operationQueue() {
    static auto* queue = new qan::dispatch::SerialQueue("com.qan.dock.operation");
    return *queue;
}

void runtimeRefresh() {
    dockLog("[VersionSwitch] 执行运行时图标刷新");
    DockUtils::refreshDockIconFromBundleOnMainThread();
}

}  // namespace

bool DockUtils::isEqualString(const std::optional<std::string>& a,
                              const std::optional<std::string>& b) {
    const bool aEmpty = !a || a->empty();
    const bool bEmpty = !b || b->empty();
    if (aEmpty || bEmpty) return aEmpty && bEmpty;
    return *a == *b;
}

std::string DockUtils::normalizePath(const std::string& path) {
    if (path.empty()) return path;
    std::string expanded = path;
    if (expanded == "~" || expanded.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home) expanded = std::string(home) + expanded.substr(1);
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(expanded, ec);
    if (ec) absolute = expanded;
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    std::string text = (ec ? absolute.lexically_normal() : resolved).string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool DockUtils::isSharedBundleFileLabel(const std::optional<std::string>& label) {
    if (!label || label->empty()) return true;
    return fs::path(*label).stem().string() == kSharedBundleName;
}

DockUtils::RefreshCheck DockUtils::checkDockRefreshNeededWithNewPromotionBundleId(
    const std::optional<std::string>& newPromotionBundleId,
    const std::optional<std::string>& newProductName, const std::string& logTag) {
    RefreshCheck check;
    QANStoreDefaults& defaults = QANStoreDefaults::standard();
    const char* tag = logTag.c_str();
    if (!defaults.boolForKey(kOldVersionHasInfoKey)) {
        dockLog("[%s] 无覆盖安装记录（新安装），无需刷新", tag);
        return check;
    }
    check.hasOverwriteRecord = true;
    const std::optional<std::string> oldPromotion = defaults.stringForKey(kOldVersionPromotionKey);
    const std::optional<std::string> oldName = defaults.stringForKey(kOldVersionProductKey);
    check.promotionChanged = !isEqualString(oldPromotion, newPromotionBundleId);
    if (!isEqualString(oldName, newProductName)) {
        if (isSharedBundleFileLabel(oldName) || isSharedBundleFileLabel(newProductName)) {
            dockLog("[%s] 产品名含共享包名 Storvane（old=%s new=%s），不计入切包", tag,
                    orEmptyMark(oldName), orEmptyMark(newProductName));
        } else {
            check.productNameChanged = true;
        }
    }
    dockLog("[%s] 旧版本: 推广包名=%s, 产品名=%s", tag, promotionText(oldPromotion).c_str(),
            orEmptyMark(oldName));
    dockLog("[%s] 新版本: 推广包名=%s, 产品名=%s", tag, promotionText(newPromotionBundleId).c_str(),
            orEmptyMark(newProductName));
    if (check.promotionChanged || check.productNameChanged) {
        dockLog("[%s] 检测到版本变化（推广包名=%s, 产品名=%s），需要刷新", tag,
                check.promotionChanged ? "变化" : "不变",
                check.productNameChanged ? "变化" : "不变");
    } else {
        dockLog("[%s] 版本类型和产品名均未变化，无需刷新", tag);
    }
    return check;
}

bool DockUtils::isPathInApplications(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    const std::string standardised = fs::absolute(path, ec).lexically_normal().string();
    const std::string applications = qan::paths::applications().lexically_normal().string();
    return standardised.rfind(applications + "/", 0) == 0;
}

bool DockUtils::hasLastSyncedIdentityChangedWithPromotionId(
    const std::optional<std::string>& promotionId, const std::optional<std::string>& name) {
    QANStoreDefaults& defaults = QANStoreDefaults::standard();
    const std::optional<std::string> lastName = defaults.stringForKey(kLastSyncedNameKey);
    if (!lastName) return false;
    const std::optional<std::string> lastPromotion = defaults.stringForKey(kLastSyncedPromotionKey);
    return !isEqualString(lastPromotion, promotionId) || !isEqualString(lastName, name);
}

void DockUtils::saveLastSyncedIdentityWithPromotionId(const std::optional<std::string>& promotionId,
                                                      const std::optional<std::string>& name) {
    QANStoreDefaults& defaults = QANStoreDefaults::standard();
    defaults.setString(promotionId.value_or(""), kLastSyncedPromotionKey);
    defaults.setString(name.value_or(""), kLastSyncedNameKey);
    dockLog("[VersionSwitch] 已记录 lastSync promo=%s name=%s", promotionId.value_or("").c_str(),
            name.value_or("").c_str());
}

void DockUtils::refreshDockIconIfVersionSwitched() {
    refreshDockIconIfVersionSwitched(QANMainBundle::main());
}

void DockUtils::refreshDockIconIfVersionSwitched(const QANMainBundle& bundle) {
    const std::string path = bundle.bundlePath().string();
    const Identity identity = identityOf(bundle);
    const RefreshCheck check = checkDockRefreshNeededWithNewPromotionBundleId(
        identity.promotionId, identity.productName, "VersionCheck");

    const bool inApplications = isPathInApplications(path);
    const bool lastSyncChanged = inApplications && hasLastSyncedIdentityChangedWithPromotionId(
                                                       identity.promotionId, identity.productName);
    const bool tileStale = isDockTileStaleForPath(path, bundle.bundleIdentifier().value_or(""),
                                                  identity.productName.value_or(""));
    if (check.hasOverwriteRecord) {
        QANStoreDefaults& defaults = QANStoreDefaults::standard();
        defaults.removeObjectForKey(kOldVersionHasInfoKey);
        defaults.removeObjectForKey(kOldVersionPromotionKey);
        defaults.removeObjectForKey(kOldVersionProductKey);
    }
    const bool rebuild =
        check.isOverwriteSwitch() || lastSyncChanged || (tileStale && !check.hasOverwriteRecord);
    const bool persist = rebuild && inApplications;
    dockLog(
        "[VersionSwitch] 门控 inApps=%s overwrite=%s lastSyncChg=%s tileStale=%s identity=%s "
        "rebuild=%s persist=%s",
        yesNo(inApplications), yesNo(check.isOverwriteSwitch()), yesNo(lastSyncChanged),
        yesNo(tileStale), yesNo(check.isOverwriteSwitch() || lastSyncChanged), yesNo(rebuild),
        yesNo(persist));
    QANStoreDefaults& defaults = QANStoreDefaults::standard();
    const std::optional<std::string> lastName = defaults.stringForKey(kLastSyncedNameKey);
    const std::optional<std::string> lastPromotion = defaults.stringForKey(kLastSyncedPromotionKey);
    dockLog("[VersionSwitch] 当前 promo=%s name=%s lastSync=%s lastPromo=%s lastName=%s path=%s",
            identity.promotionId.value_or("").c_str(), identity.productName.value_or("").c_str(),
            lastName ? "有" : "无", lastName ? lastPromotion.value_or("").c_str() : "-",
            lastName ? lastName->c_str() : "-", path.c_str());

    if (persist) {
        refreshLaunchServicesForPath(path);
        if (!refreshDockPlistForPath(path)) {
            dockLog("[VersionSwitch] Dock 中无固定条目，仅 HUP 清运行时缓存");
            reloadDock();
        }
        runtimeRefresh();
    } else if (rebuild) {
        dockLog("[VersionSwitch] 非 /Applications 启动，跳过持久化刷新");
        runtimeRefresh();
    } else {
        dockLog("[VersionSwitch] 同身份，跳过刷新");
    }
    if (inApplications) {
        saveLastSyncedIdentityWithPromotionId(identity.promotionId, identity.productName);
    }
}

void DockUtils::prepareForRelaunchSyncWithTargetPath(const std::string& targetPath) {
    if (targetPath.empty()) {
        dockLog("[PrepareRelaunch] [WARN] targetPath 为空，跳过预刷新");
        return;
    }
    const QANMainBundle target{fs::path(targetPath)};
    if (!target.infoDictionary()) {
        dockLog("[PrepareRelaunch] 无法读取新版本 plist，保守执行刷新");
    } else {
        const Identity identity = identityOf(target);
        if (!checkDockRefreshNeededWithNewPromotionBundleId(identity.promotionId,
                                                            identity.productName, "PrepareRelaunch")
                 .isOverwriteSwitch()) {
            dockLog("[PrepareRelaunch] 同身份或无覆盖记录，跳过预刷新");
            return;
        }
    }
    dockLog("[PrepareRelaunch] 开始预刷新 Dock 图标，目标路径: %s", targetPath.c_str());
    refreshLaunchServicesForPath(targetPath);
    if (!refreshDockPlistForPath(targetPath)) {
        dockLog("[PrepareForRelaunch] 应用未固定到 Dock，单独重启 Dock 清除图标缓存");
        reloadDock();
    }
    dockLog("[PrepareForRelaunch] 持久化 Dock 图标刷新流程完成");
}

void DockUtils::refreshLaunchServicesForPath(const std::string& path) {
    dockLog("[LaunchServices] 开始重新登记桌面条目，path=%s", path.c_str());
    std::string error;
    if (DesktopRegistration::registerBundle(path, error)) {
        dockLog("[LaunchServices] [OK] 桌面条目已按新版本重写");
    } else {
        dockLog("[LaunchServices] [WARN] 桌面条目重写失败: %s",
                error.empty() ? "(empty)" : error.c_str());
    }
}

Array DockUtils::dockArrayForKey(const std::string& key) {
    qan::defaults::LoadResult loaded = Defaults::load(QANLaunchPadHelper::kDockDomain);
    if (!loaded) return {};
    auto it = loaded.value().find(key);
    if (it == loaded.value().end()) return {};
    const Array* array = it->second.get<Array>();
    return array ? *array : Array{};
}

bool DockUtils::writeDockArray(const Array& array, const std::string& key) {
    qan::defaults::LoadResult loaded = Defaults::load(QANLaunchPadHelper::kDockDomain);
    // A domain that cannot be read is left alone rather than replaced by one key.
    if (!loaded) return false;
    Dictionary domain = loaded.value();
    domain[key] = array;
    return Defaults::save(QANLaunchPadHelper::kDockDomain, domain).ok();
}

bool DockUtils::refreshDockPlistForPath(const std::string& path) {
    dockLog("[DockPlist] 开始刷新 Dock plist，targetPath=%s", path.c_str());
    Array persistent = dockArrayForKey(kPersistentApps);
    Array recent = dockArrayForKey(kRecentApps);
    const std::string bundleId = bundleIdFromAppPath(path);
    const std::optional<std::size_t> persistentIndex =
        indexOfAppInDockArray(Value(persistent), bundleId, path);
    const std::optional<std::size_t> recentIndex =
        indexOfAppInDockArray(Value(recent), bundleId, path);
    dockLog("[DockPlist] 匹配 bundleId=%s persistentIndex=%lld recentIndex=%lld",
            bundleId.empty() ? "(空)" : bundleId.c_str(), printableIndex(persistentIndex),
            printableIndex(recentIndex));
    if (!persistentIndex && !recentIndex) {
        dockLog("[DockPlist] 未在 Dock 中找到目标应用，无需刷新");
        return false;
    }
    const auto logFound = [&](const char* key, std::size_t index, const Value& item) {
        dockLog("[DockPlist] 找到匹配条目，key=%s, index=%lld, path=%s, label=%s, bundleId=%s", key,
                static_cast<long long>(index), extractPathFromDockItem(item).value_or("").c_str(),
                orEmptyMark(labelOfItem(item)), orEmptyMark(bundleIdFromDockItem(item)));
    };
    if (recentIndex) {
        logFound(kRecentApps, *recentIndex, recent[*recentIndex]);
        recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(*recentIndex));
        if (!writeDockArray(recent, kRecentApps)) {
            dockLog("[DockPlist] [ERROR] 写入 plist 失败（移除阶段）");
            return false;
        }
        dockLog(
            "[DockPlist] 已移除旧条目（recent-apps），recent-apps 由系统自动维护，无需重新添加");
    }
    if (persistentIndex) {
        logFound(kPersistentApps, *persistentIndex, persistent[*persistentIndex]);
        persistent[*persistentIndex] = buildDockItemForPath(path);
        if (!writeDockArray(persistent, kPersistentApps)) {
            dockLog("[DockPlist] [ERROR] 写入 plist 失败（添加阶段）");
            reloadDock();
            return true;
        }
        dockLog("[DockPlist] 已重新添加条目，重启 Dock");
    }
    reloadDock();
    return true;
}

std::optional<std::size_t> DockUtils::indexOfAppInDockArray(const Value& array,
                                                            const std::string& bundleId,
                                                            const std::string& path) {
    const Array* items = array.get<Array>();
    if (!items || items->empty()) return std::nullopt;
    const std::string wantedPath = normalizePath(path);
    std::optional<std::size_t> pathMatch;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const Value& item = (*items)[i];
        if (!item.get<Dictionary>()) continue;
        const std::optional<std::string> itemId = bundleIdFromDockItem(item);
        if (!bundleId.empty() && itemId && *itemId == bundleId) return i;
        if (itemMatches(item, "", wantedPath)) pathMatch = i;
    }
    return pathMatch;
}

std::optional<std::string> DockUtils::extractPathFromDockItem(const Value& item) {
    if (std::optional<std::string> path = QANLaunchPadHelper::lp_appPathFromEntry(item))
        return path;
    // Written by hand, an item may carry the plain path instead of a file URL.
    const Dictionary* tile = dictionaryAt(item, "tile-data");
    auto fileData = tile ? tile->find("file-data") : Dictionary::const_iterator();
    if (!tile || fileData == tile->end()) return std::nullopt;
    std::optional<std::string> url = textAt(fileData->second.get<Dictionary>(), "_CFURLString");
    if (url && !url->empty() && url->front() == '/') return url;
    return std::nullopt;
}

std::optional<std::string> DockUtils::bundleIdFromDockItem(const Value& item) {
    return QANLaunchPadHelper::lp_bundleIdFromEntry(item);
}

std::string DockUtils::bundleIdFromAppPath(const std::string& path) {
    return QANAppBundle(path).bundleIdentifier();
}

Value DockUtils::buildDockItemForPath(const std::string& path) {
    Value item = QANLaunchPadHelper::lp_dockEntryForAppPath(path, bundleIdFromAppPath(path));
    Dictionary& tile = *item.get<Dictionary>()->at("tile-data").get<Dictionary>();
    tile["file-label"] = localizedDisplayNameForAppPath(path);
    return item;
}

std::string DockUtils::localizedDisplayNameForAppPath(const std::string& path) {
    const QANMainBundle bundle{fs::path(path)};
    std::optional<std::string> name = nonEmpty(bundle.stringForInfoKey("CFBundleDisplayName"));
    if (!name) name = nonEmpty(bundle.stringForInfoKey("CFBundleName"));
    if (name && !isSharedBundleFileLabel(name)) return *name;

    std::vector<std::string> localizations;
    const auto addOnce = [&](const std::optional<std::string>& localization) {
        if (localization && !localization->empty() &&
            std::find(localizations.begin(), localizations.end(), *localization) ==
                localizations.end())
            localizations.push_back(*localization);
    };
    addOnce(bundle.stringForInfoKey("CFBundleDevelopmentRegion"));
    addOnce("zh-Hans");
    addOnce("en");
    for (const std::string& localization : localizations) {
        if (localization.find('/') != std::string::npos) continue;
        const fs::path strings = fs::path(path) / "Contents" / "Resources" /
                                 (localization + ".lproj") / "InfoPlist.strings";
        std::optional<nlohmann::json> values = QANPlistReader::readDictionary(strings);
        if (!values || !values->is_object()) continue;
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
            auto it = values->find(key);
            if (it == values->end() || !it->is_string()) continue;
            const std::string localized = it->get<std::string>();
            if (localized.empty() || isSharedBundleFileLabel(localized)) continue;
            dockLog("[DockPlist] 从 %s 读取本地化显示名: %s", localization.c_str(),
                    localized.c_str());
            return localized;
        }
    }
    if (name) return *name;
    return fs::path(normalizePath(path)).stem().string();
}

bool DockUtils::isDockTileStaleForPath(const std::string& path, const std::string& bundleId,
                                       const std::string& expectedLabel) {
    const std::string wantedPath = normalizePath(path);
    for (const char* key : {kPersistentApps, kRecentApps}) {
        for (const Value& item : dockArrayForKey(key)) {
            if (!itemMatches(item, bundleId, wantedPath)) continue;
            const std::string label = labelOfItem(item).value_or("");
            if (!isSharedBundleFileLabel(label) && !expectedLabel.empty() &&
                label != expectedLabel) {
                dockLog("[DockPlist] 条目标签过期 key=%s label=%s expected=%s", key, label.c_str(),
                        expectedLabel.c_str());
                return true;
            }
        }
    }
    return false;
}

bool DockUtils::filterDockConfig(Dictionary& config, const std::string& key,
                                 const std::vector<std::string>& roots) {
    auto it = config.find(key);
    if (it == config.end()) return false;
    const Array* items = it->second.get<Array>();
    if (!items) return false;
    Array kept;
    for (const Value& item : *items) {
        const std::optional<std::string> itemPath = extractPathFromDockItem(item);
        const std::string normalised = itemPath ? lowered(normalizePath(*itemPath)) : "";
        const bool underRoot =
            !normalised.empty() &&
            std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
                const std::string lowerRoot = lowered(root);
                return normalised == lowerRoot || normalised.rfind(lowerRoot + "/", 0) == 0;
            });
        if (!underRoot) kept.push_back(item);
    }
    if (kept.size() == items->size()) return false;
    it->second = std::move(kept);
    return true;
}

bool DockUtils::doRemoveDockItemsForAppPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> roots;
    for (const std::string& path : paths) {
        std::string normalised = normalizePath(path);
        if (!normalised.empty()) roots.push_back(std::move(normalised));
    }
    if (roots.empty()) return false;
    qan::defaults::LoadResult loaded = Defaults::load(QANLaunchPadHelper::kDockDomain);
    if (!loaded) return false;
    Dictionary config = loaded.value();
    bool changed = false;
    for (const char* key : {kPersistentApps, kPersistentOthers, kRecentApps}) {
        changed = filterDockConfig(config, key, roots) || changed;
    }
    if (!changed) return false;
    if (!Defaults::save(QANLaunchPadHelper::kDockDomain, config)) return false;
    reloadDockAfterRemovingItems();
    return true;
}

void DockUtils::removeDockItemsForAppPathsAsync(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    operationQueue().async([paths] { doRemoveDockItemsForAppPaths(paths); });
}

void DockUtils::waitForQueuedRemovals() {
    operationQueue().sync([] {});
}

void DockUtils::reloadDock() {
    dockLog("[ReloadDock] 用配置的命令重启 Dock");
    QANLaunchPadHelper::sharedInstance().lp_restartDock();
}

void DockUtils::reloadDockAfterRemovingItems() {
    dockLog("[ReloadDock] 移除条目后用配置的命令重启 Dock");
    QANLaunchPadHelper::sharedInstance().lp_restartDock();
}

void DockUtils::refreshDockIconFromBundleOnMainThread() {
    qan::dispatch::Queue& main = qan::dispatch::mainQueue();
    if (!main.isCurrent()) {
        main.async([] { refreshDockIconFromBundleOnMainThread(); });
        return;
    }
    dockLog("[RuntimeIcon] 开始刷新运行时 Dock 图标");
    const QIcon icon = StoreAppIcon::applicationIcon();
    if (icon.isNull()) {
        dockLog("[RuntimeIcon] [WARN] 获取应用图标失败，跳过刷新");
        return;
    }
    QApplication::setWindowIcon(QIcon());
    QApplication::setWindowIcon(icon);
    if (QtStoreShell* shell = QtStoreShell::current(); shell && shell->window()) {
        shell->window()->setWindowIcon(QIcon());
        shell->window()->setWindowIcon(icon);
    }
    const QSize size = icon.actualSize(QSize(1024, 1024));
    dockLog("[RuntimeIcon] [OK] 运行时 Dock 图标刷新完成，尺寸: {%d, %d}", size.width(),
            size.height());
}
