#include "StorvaneApp/QANInstallationChecker.h"

#include <cctype>
#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "KestromBase/QANPlistReader.h"
#include "StorvaneApp/BundleCopy.h"
#include "StorvaneApp/DesktopRegistration.h"
#include "StorvaneApp/InstallLog.h"
#include "StorvaneApp/StoreAlerts.h"
#include "StorvaneApp/StorePresentation.h"
#include "StorvaneCore/AppUtils.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvanePromotion/QANDmgFilenameParser.h"
#include "StorvanePromotion/QANPromotionSourceHandler.h"
#include "StorvanePromotion/QANPromotionSourceInfo.h"
#include "qan/launchagent/launch_control.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "qan/process/proc_query.h"

namespace fs = std::filesystem;
using Checker = QANInstallationChecker;

namespace {

std::mutex& environmentMutex() {
    static std::mutex mutex;
    return mutex;
}

Checker::Environment& installed() {
    static Checker::Environment environment;
    return environment;
}

// Started detached: it waits until this process has gone, then starts the installed copy.
// The pid and the executable reach the script as arguments, never as script text.
void relaunchAfterExit(const fs::path& bundle) {
    const fs::path executable = bundle / "Contents" / "MacOS" / bundle.stem();
    const fs::path output = qan::paths::logs("com.velmora.qanmac") / "storvane.err";
    std::error_code ec;
    fs::create_directories(output.parent_path(), ec);
    const std::string script =
        "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; sleep 0.3; exec \"$2\"";
    auto started = qan::process::startDetached(
        {"/bin/sh", "-c", script, "qan-relaunch", std::to_string(::getpid()), executable.string()},
        {.stdoutFile = output, .stderrFile = output});
    installLog("重启脚本%s: %s", started.ok ? "已启动" : "启动失败",
               started.ok ? executable.c_str() : started.error.c_str());
}

const char* orNil(const std::optional<std::string>& value) {
    return value ? value->c_str() : "<nil>";
}

// The installer image's file name parsed and kept for the installed copy, which consumes it
// at its start-up.
void savePromotionSource(const std::optional<std::string>& dmgPath) {
    std::optional<std::string> fileName;
    if (dmgPath && !dmgPath->empty()) fileName = fs::path(*dmgPath).filename().string();
    QANPromotionSourceInfo info = QANDmgFilenameParser::parseFileName(fileName);
    info.rawDmgFilePath = dmgPath;
    info.installTimestamp =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    info.consumed = false;
    info.saveToUserDefaults();
    installLog("[PromotionSource] 解析字段: parseOk=%d, fmt=%ld, pkg=%s, ch=%s, hash=%s, raw=%s",
               info.parseOk ? 1 : 0, static_cast<long>(info.dmgFormat), orNil(info.pkgName),
               orNil(info.channel), orNil(info.hashId), orNil(info.rawDmgFileName));
    if (QANPromotionSourceHandler::isDebugInfoAlertEnabled()) {
        StoreAlerts::Request alert;
        alert.kind = StoreAlerts::Kind::Notification;
        alert.message = "[调试] DMG 解析结果";
        alert.informativeText = "rawFile  : " + info.rawDmgFileName.value_or("(nil)") +
                                "\nparseOk  : " + (info.parseOk ? "YES" : "NO") +
                                "\nformat   : " + std::to_string(info.dmgFormat) +
                                "\npkgName  : " + info.pkgName.value_or("(nil)") +
                                "\nchannel  : " + info.channel.value_or("(nil)") +
                                "\nhashId   : " + info.hashId.value_or("(nil)") +
                                "\npath     : " + info.rawDmgFilePath.value_or("(nil)");
        alert.buttons = {"我知道了"};
        StoreAlerts::shared().run(alert);
    }
}

Checker::Environment environment() {
    Checker::Environment env;
    {
        std::lock_guard lock(environmentMutex());
        env = installed();
    }
    if (!env.bundlePath) env.bundlePath = QANMainBundle::main().bundlePath();
    if (!env.bundleIdentifier) {
        env.bundleIdentifier = QANMainBundle::main().bundleIdentifier().value_or("");
    }
    if (env.selfPid <= 0) env.selfPid = ::getpid();
    if (!env.runningApplications)
        env.runningApplications = [] { return QANRunningApplications::list(); };
    // A process whose environment cannot be read (it is ending) is nobody's to end.
    if (!env.isSameSession)
        env.isSameSession = [](pid_t pid) {
            const std::optional<std::string> home = Checker::homeOfProcess(pid);
            return home &&
                   fs::path(*home).lexically_normal() == qan::paths::home().lexically_normal();
        };
    if (!env.terminateProcess)
        env.terminateProcess = [](pid_t pid) {
            return AppUtils::forceTerminateProcessWithPid(pid, 5.0, 2.0);
        };
    if (!env.relaunch) env.relaunch = relaunchAfterExit;
    if (!env.registerWithDesktop)
        env.registerWithDesktop = [](const fs::path& bundle) {
            std::string error;
            if (DesktopRegistration::registerBundle(bundle, error)) {
                installLog("桌面入口已注册: %s", DesktopRegistration::entryPath().c_str());
            } else {
                installLog("桌面入口注册失败（非致命）: %s", error.c_str());
            }
        };
    if (!env.stopLegacyService)
        env.stopLegacyService = [] {
            const std::string target =
                qan::launchagent::userDomain() + "/" + Checker::kLegacyServiceLabel;
            installLog("停止旧版 Servalo: %s", target.c_str());
            const auto result = qan::launchagent::launchctl("bootout", {target});
            installLog("launchctl bootout 完成，exitCode=%d", result.exitStatus);
        };
    if (!env.prepareDockForRelaunch)
        env.prepareDockForRelaunch = [](const fs::path& bundle) {
            installLog("Dock 维护尚未提供，跳过重启前准备: %s", bundle.c_str());
        };
    if (!env.removeDockItems)
        env.removeDockItems = [](const std::vector<std::string>& paths) {
            installLog("Dock 维护尚未提供，跳过清理 %zu 个图标", paths.size());
        };
    if (!env.savePromotionSource) env.savePromotionSource = savePromotionSource;
    if (!env.sleep)
        env.sleep = [](double seconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        };
    if (!env.isDebug) env.isDebug = [] { return QANAppConfig::isDebug(); };
    return env;
}

bool isUnder(const fs::path& path, const fs::path& folder) {
    const std::string prefix = folder.lexically_normal().string();
    const std::string text = path.lexically_normal().string();
    const std::string withSlash = prefix.empty() || prefix.back() == '/' ? prefix : prefix + "/";
    return text.size() > withSlash.size() && text.compare(0, withSlash.size(), withSlash) == 0;
}

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

QANError installError(int64_t code, const std::string& message) {
    return QANError{Checker::kErrorDomain, code, message};
}

// Removes the legacy bundle when it is a real folder; a link is left alone, since removing
// through it could reach anything.
bool removeLegacyBundle(const fs::path& legacy, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(legacy, ec);
    if (fs::is_symlink(status) || !fs::is_directory(status)) {
        error = "不是真实目录，不删除";
        return false;
    }
    fs::remove_all(legacy, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

void Checker::setEnvironment(Environment environment) {
    std::lock_guard lock(environmentMutex());
    installed() = std::move(environment);
}

void Checker::resetEnvironment() { setEnvironment({}); }

fs::path Checker::bundlePath() { return *environment().bundlePath; }

std::string Checker::bundleIdentifier() { return *environment().bundleIdentifier; }

fs::path Checker::targetInstallationPath() {
    return qan::paths::applications() / bundlePath().filename();
}

fs::path Checker::legacyBundlePath() { return qan::paths::applications() / kLegacyBundleName; }

bool Checker::isInstallScenario() { return !isUnder(bundlePath(), qan::paths::applications()); }

std::optional<int> Checker::performInstallationIfNeeded() {
    const bool install = isInstallScenario();
    if (std::optional<int> status = handleOtherInstancesWithInstallationContext(install)) {
        return status;
    }
    if (!install) {
        removeLegacyAppIfNeeded();
        return std::nullopt;
    }
    collectPromotionSourceInfoBeforeInstall();
    return performInstallation();
}

bool Checker::checkApplicationLocation(const std::function<void()>& terminate) {
    const Environment env = environment();
    if (env.isDebug() || isUnder(*env.bundlePath, qan::paths::applications())) return true;
    StoreAlerts::Request request;
    request.message = "欢迎使用VelmoraQandor！";
    request.informativeText =
        "检测到您正在从安装包直接双击打开软件，请先将我拖动安装到 Applications "
        "文件夹，并从 Applications 文件夹中启动";
    request.buttons = {"确认"};
    if (StoreAlerts::shared().run(request) == 0 && terminate) terminate();
    return false;
}

std::vector<QANRunningApplication> Checker::findOtherInstances() {
    const Environment env = environment();
    std::vector<QANRunningApplication> others;
    if (env.bundleIdentifier->empty()) return others;
    const std::string self = env.bundlePath->lexically_normal().string();
    for (const QANRunningApplication& app : env.runningApplications()) {
        if (app.bundleIdentifier != *env.bundleIdentifier || app.pid == env.selfPid) continue;
        if (!app.bundlePath.empty() && fs::path(app.bundlePath).lexically_normal() == self) {
            continue;
        }
        if (!env.isSameSession(app.pid)) continue;
        others.push_back(app);
    }
    return others;
}

std::optional<int> Checker::handleOtherInstancesWithInstallationContext(bool isInstallScenario) {
    const std::vector<QANRunningApplication> others = findOtherInstances();
    if (others.empty()) return std::nullopt;
    bool foreground = false;
    for (const QANRunningApplication& app : others) {
        if (StorePresentation::of(app.pid) == StorePresentation::Regular) foreground = true;
    }
    installLog("检测到 %lu 个其他实例，前台: %s，场景: %s",
               static_cast<unsigned long>(others.size()), yesNo(foreground),
               isInstallScenario ? "安装" : "启动");
    if (!foreground) {
        installLog("无前台进程，静默终止");
        terminateOtherInstances(others);
        return std::nullopt;
    }
    if (isInstallScenario && areAllOtherInstancesPromotionPackages(others)) {
        installLog("检测到运行中的全部是推广包，静默终止并继续安装");
        terminateOtherInstances(others);
        return std::nullopt;
    }
    StoreAlerts::Request request;
    if (isInstallScenario) {
        request.message = "安装确认";
        request.informativeText = "检测到VelmoraQandor正在运行，是否终止它并继续安装？";
        request.buttons = {"终止并安装", "取消"};
    } else {
        request.kind = StoreAlerts::Kind::Notification;
        request.message = "应用已在运行";
        request.informativeText = "检测到VelmoraQandor已在运行，是否终止它并继续启动？";
        request.buttons = {"终止并启动", "取消"};
    }
    if (StoreAlerts::shared().run(request) != 0) {
        installLog("用户取消");
        return 0;
    }
    installLog("用户确认终止其他实例");
    terminateOtherInstances(others);
    return std::nullopt;
}

std::optional<std::string> Checker::homeOfProcess(pid_t pid) {
    return qan::process::environmentValue(pid, "HOME");
}

bool Checker::areAllOtherInstancesPromotionPackages(
    const std::vector<QANRunningApplication>& instances) {
    if (instances.empty()) return false;
    for (const QANRunningApplication& app : instances) {
        if (app.bundlePath.empty() || !isPromotionPackageAtBundlePath(app.bundlePath)) {
            return false;
        }
    }
    return true;
}

bool Checker::isPromotionPackageAtBundlePath(const fs::path& bundle) {
    const auto info = QANPlistReader::readDictionary(bundle / "Contents" / "Info.plist");
    if (!info) return false;
    const auto id = info->find("QANPromotionBundleId");
    return id != info->end() && id->is_string() && !id->get<std::string>().empty();
}

void Checker::terminateOtherInstances(const std::vector<QANRunningApplication>& instances) {
    const Environment env = environment();
    for (const QANRunningApplication& app : instances) {
        installLog("正在终止进程: %d (%s)", static_cast<int>(app.pid), app.bundlePath.c_str());
        if (env.terminateProcess(app.pid)) {
            installLog("进程 %d 已被终止", static_cast<int>(app.pid));
        } else {
            installLog("⚠️ 警告：进程 %d 终止失败", static_cast<int>(app.pid));
        }
    }
    if (!instances.empty()) {
        installLog("等待系统完全释放进程资源（0.5秒）...");
        env.sleep(0.5);
    }
}

void Checker::removeLegacyAppIfNeeded() {
    const Environment env = environment();
    const fs::path legacy = legacyBundlePath();
    if (env.bundlePath->lexically_normal() == legacy.lexically_normal() || !pathExists(legacy))
        return;
    env.stopLegacyService();
    installLog("检测到残留的旧版应用: %s，尝试清理", legacy.c_str());
    std::string error;
    if (removeLegacyBundle(legacy, error)) {
        installLog("清理旧版应用成功: %s", legacy.c_str());
        installLog("清理 Dock 中旧版应用图标: %s", legacy.c_str());
        env.removeDockItems({legacy.string()});
    } else {
        installLog("清理旧版应用失败: %s（非致命）", error.c_str());
    }
}

std::optional<std::string> Checker::dmgFilePathForBundle(const fs::path& bundle) {
    const fs::path folder = bundle.lexically_normal().parent_path();
    std::string extension = folder.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".dmg") return std::nullopt;
    return folder.string();
}

void Checker::collectPromotionSourceInfoBeforeInstall() {
    const Environment env = environment();
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    installLog("[PromotionSource] BEGIN collect: bundlePath=%s", env.bundlePath->c_str());
    const std::optional<std::string> dmgPath = dmgFilePathForBundle(*env.bundlePath);
    if (!dmgPath) {
        installLog(
            "[PromotionSource] 分支=%s, bundle 既不在 /Volumes/ 也未被 translocation, 跳过采集",
            "skip");
        installLog("[PromotionSource] END collect: branch=%s, elapsed=%.3fs", "skip", elapsed());
        return;
    }
    installLog("[PromotionSource] 分支=%s, 推断挂载点=%s", "volumes",
               env.bundlePath->parent_path().c_str());
    const std::string fileName = fs::path(*dmgPath).filename().string();
    installLog("[PromotionSource] 反查结果: branch=%s, dmgFilePath=%s, dmgFileName=%s", "volumes",
               dmgPath->c_str(), fileName.c_str());
    env.savePromotionSource(dmgPath);
    installLog("[PromotionSource] END collect: branch=%s, elapsed=%.3fs", "volumes", elapsed());
}

int Checker::performInstallation() {
    const Environment env = environment();
    constexpr long kAttempts = 2;
    for (long attempt = 1; attempt <= kAttempts; ++attempt) {
        FailureType type = kNoFailure;
        std::optional<QANError> error;
        std::string reason;
        fs::path installed;
        if (performInstallationOnce(type, error, reason, installed)) {
            installLog("安装成功，准备重启");
            env.prepareDockForRelaunch(installed);
            QANStoreDefaults::standard().setBool(true, "QANChannelApplyFromInstall");
            installLog("已置位手动覆盖安装标记，relaunch 后将写入编译期渠道号");
            env.relaunch(installed);
            return 0;
        }
        installLog("安装失败（第 %ld 次尝试）。类型: %ld，错误: %s，原因: %s", attempt,
                   static_cast<long>(type), error ? error->message.c_str() : "(null)",
                   reason.c_str());
        const char* step = nullptr;
        if (attempt == kAttempts) {
            step = "已达最大重试次数，处理错误";
        } else if (!shouldRetryForFailureType(type)) {
            step = "该错误类型不支持重试，直接处理错误";
        }
        if (step) {
            installLog("%s", step);
            handleInstallationFailure(type, error, reason);
            return 1;
        }
        installLog("该错误类型支持重试，1 秒后重试...");
        env.sleep(1.0);
    }
    return 1;
}

bool Checker::performInstallationOnce(FailureType& type, std::optional<QANError>& error,
                                      std::string& reason, fs::path& installedPath) {
    const Environment env = environment();
    type = kNoFailure;
    error.reset();
    reason.clear();
    installedPath.clear();
    const fs::path source = *env.bundlePath;
    const fs::path target = targetInstallationPath();
    installLog("开始安装流程");
    installLog("源路径: %s", source.c_str());
    installLog("目标路径: %s", target.c_str());

    std::error_code ec;
    const bool sourceExists = fs::exists(source, ec);
    const bool sourceIsFolder = fs::is_directory(source, ec);
    installLog("源路径存在: %s, 是目录: %s", yesNo(sourceExists), yesNo(sourceIsFolder));
    if (!sourceExists || !sourceIsFolder) {
        installLog("错误: 无法访问应用源文件");
        type = kSourceUnreadable;
        reason = "无法访问应用源文件";
        return false;
    }
    installLog("源路径可读: %s", yesNo(::access(source.c_str(), R_OK) == 0));

    const fs::path legacy = legacyBundlePath();
    if (target.lexically_normal() != legacy.lexically_normal() && pathExists(legacy)) {
        env.stopLegacyService();
        installLog("检测到旧版应用: %s，尝试删除", legacy.c_str());
        std::string legacyError;
        if (removeLegacyBundle(legacy, legacyError)) {
            installLog("删除旧版应用成功: %s", legacy.c_str());
            env.removeDockItems({legacy.string()});
        } else {
            installLog("删除旧版应用失败: %s（非致命，继续安装）", legacyError.c_str());
        }
    }

    // Beside the target, on the same file system, so the swap below is a rename.
    const std::string suffix = "." + std::to_string(env.selfPid);
    const fs::path staging =
        target.parent_path() / ("." + target.filename().string() + ".installing" + suffix);
    const fs::path aside =
        target.parent_path() / ("." + target.filename().string() + ".replaced" + suffix);
    fs::remove_all(staging, ec);
    fs::create_directories(target.parent_path(), ec);
    installLog("开始复制: %s -> %s", source.c_str(), target.c_str());
    std::string copyError;
    if (!copyBundleTree(source, staging, copyError)) {
        fs::remove_all(staging, ec);
        installLog("复制失败，错误码: %d", 1);
        installLog("错误信息: %s", copyError.c_str());
        type = kCopyFailed;
        reason = copyError.empty() ? "Unknown error" : copyError;
        error = installError(1, reason);
        return false;
    }
    installLog("复制成功");

    std::string invalid;
    if (!validateAppBundleAtPath(staging, invalid)) {
        fs::remove_all(staging, ec);
        installLog("错误: 安装后应用包不完整: %s", invalid.empty() ? "Unknown" : invalid.c_str());
        type = kIncomplete;
        reason = "安装后应用包不完整：" + (invalid.empty() ? std::string("未知原因") : invalid);
        return false;
    }

    const bool replacing = pathExists(target);
    if (replacing) {
        saveOldVersionInfoFromPath(target);
        installLog("目标路径已存在，尝试删除");
        fs::remove_all(aside, ec);
        fs::rename(target, aside, ec);
        if (ec) {
            installLog("删除旧版本失败: %s", ec.message().c_str());
            fs::remove_all(staging, ec);
            type = kRemoveFailed;
            reason = ec.message();
            error = installError(-1, ec.message());
            return false;
        }
    }
    fs::rename(staging, target, ec);
    if (ec) {
        const std::string message = ec.message();
        installLog("替换失败: %s", message.c_str());
        if (replacing) fs::rename(aside, target, ec);  // the old copy goes back
        fs::remove_all(staging, ec);
        type = kRemoveFailed;
        reason = message;
        error = installError(-1, message);
        return false;
    }
    if (replacing) {
        fs::remove_all(aside, ec);
        installLog(ec ? "删除旧版本失败（非致命）: %s" : "删除旧版本成功%s",
                   ec ? ec.message().c_str() : "");
    }
    installLog("注册应用到桌面: %s", target.c_str());
    env.registerWithDesktop(target);
    installLog("安装验证成功");
    installedPath = target;
    return true;
}

bool Checker::shouldRetryForFailureType(FailureType type) {
    return type == kRemoveFailed || type == kCopyFailed;
}

void Checker::handleInstallationFailure(FailureType type, const std::optional<QANError>& error,
                                        const std::string& reason) {
    switch (type) {
        case kRemoveFailed:
        case kCopyFailed:
            showInstallFailedAlert(
                error ? error : installError(-1, reason.empty() ? "Unknown error" : reason));
            return;
        case kSourceUnreadable:
            showManualInstallAlert(reason.empty() ? "无法访问应用源文件" : reason);
            return;
        case kIncomplete:
            showManualInstallAlert(reason.empty() ? "安装后应用包不完整" : reason);
            return;
        case kNoFailure:
            break;
    }
    showInstallFailedAlert(
        error ? error
              : installError(-1, reason.empty()
                                     ? "未知安装错误，请手动将应用拖入 Applications 文件夹。"
                                     : reason));
}

void Checker::saveOldVersionInfoFromPath(const fs::path& bundle) {
    auto& defaults = QANStoreDefaults::standard();
    const auto info = QANPlistReader::readDictionary(bundle / "Contents" / "Info.plist");
    if (!info) {
        installLog("[SaveOldVersionInfo] 无法读取旧版本 plist: %s, 清除覆盖安装标记",
                   bundle.c_str());
        defaults.removeObjectForKey("QANOldVersionHasInfo");
        defaults.removeObjectForKey("QANOldVersionPromotionBundleId");
        defaults.removeObjectForKey("QANOldVersionProductName");
        return;
    }
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = info->find(key);
        if (found == info->end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    const std::string promotionId = text("QANPromotionBundleId").value_or("");
    std::optional<std::string> name = text("CFBundleDisplayName");
    if (!name) name = text("CFBundleName");
    defaults.setString(promotionId, "QANOldVersionPromotionBundleId");
    defaults.setString(name.value_or(""), "QANOldVersionProductName");
    defaults.setBool(true, "QANOldVersionHasInfo");
    if (!promotionId.empty()) defaults.setBool(true, "QANNeedRebuildHiddenShortcuts");
    installLog("[SaveOldVersionInfo] 已保存旧版本信息: 推广包名=%s, 产品名=%s",
               promotionId.empty() ? "(商店版)" : promotionId.c_str(),
               name ? name->c_str() : "(空)");
}

bool Checker::validateAppBundleAtPath(const fs::path& bundle, std::string& reason) {
    const auto info = QANPlistReader::readDictionary(bundle / "Contents" / "Info.plist");
    if (!info || info->empty()) {
        reason = "无法读取 Info.plist（可能损坏或格式异常）";
        return false;
    }
    const auto executable = info->find("CFBundleExecutable");
    if (executable == info->end() || !executable->is_string() ||
        executable->get<std::string>().empty()) {
        reason = "Info.plist 缺少 CFBundleExecutable";
        return false;
    }
    const fs::path name = executable->get<std::string>();
    std::error_code ec;
    if (name.has_parent_path() || name == ".." ||
        !fs::is_regular_file(bundle / "Contents" / "MacOS" / name, ec)) {
        reason = "可执行文件不存在";
        return false;
    }
    return true;
}

void Checker::showManualInstallAlert(const std::string& reason) {
    StoreAlerts::Request request;
    request.message = "无法自动安装";
    request.informativeText = reason + "\n\n请手动将应用拖入 Applications 文件夹。";
    request.buttons = {"确定"};
    StoreAlerts::shared().run(request);
}

void Checker::showInstallFailedAlert(const std::optional<QANError>& error) {
    StoreAlerts::Request request;
    request.style = StoreAlerts::Style::Critical;
    request.message = "安装失败";
    request.informativeText =
        error ? "无法将应用安装到 Applications 文件夹：" + error->message +
                    "\n\n请手动将应用拖入 Applications 文件夹。"
              : std::string(
                    "无法将应用安装到 Applications 文件夹。\n\n请手动将应用拖入 "
                    "Applications 文件夹。");
    request.buttons = {"确定"};
    StoreAlerts::shared().run(request);
}
