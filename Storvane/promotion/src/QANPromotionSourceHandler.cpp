#include "StorvanePromotion/QANPromotionSourceHandler.h"

#include <chrono>
#include <mutex>

#include <nlohmann/json.hpp>

#include "StoreLog.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANNetworkReachability.h"
#include "StorvaneCore/QANPseudoProtocol.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvanePackages/QANApkPackage.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANPromotionSourceHandler";

std::mutex& environmentMutex() {
    static std::mutex mutex;
    return mutex;
}

QANPromotionSourceHandler::Environment& installedEnvironment() {
    static QANPromotionSourceHandler::Environment environment;
    return environment;
}

QANPromotionSourceHandler::Environment environment() {
    QANPromotionSourceHandler::Environment env;
    {
        std::lock_guard lock(environmentMutex());
        env = installedEnvironment();
    }
    if (!env.defaults) env.defaults = &QANStoreDefaults::standard();
    if (!env.isBackgroundMode) env.isBackgroundMode = QANAppConfig::isBackgroundMode;
    if (!env.isNetworkReachable)
        env.isNetworkReachable = QANNetworkReachability::isNetworkReachable;
    if (!env.fetchInstallSource) {
        env.fetchInstallSource = [](const std::string& hash, const std::optional<std::string>& ch,
                                    const std::optional<std::string>& pkg,
                                    QANPromotionSourceRequester::Completion completion) {
            QANPromotionSourceRequester::fetchInstallSourceWithHash(hash, ch, pkg,
                                                                    std::move(completion));
        };
    }
    if (!env.isInstalledInEngine) {
        env.isInstalledInEngine = [](const std::string& pkgName) {
            const auto info = QANApkPackage::shared().getInstallApkInfoForPkgName(pkgName);
            return info && info->isInstallInEngine;
        };
    }
    if (!env.openApp) {
        env.openApp = [](const std::string& pkgName) { QANApkPackage::shared().openApp(pkgName); };
    }
    if (!env.openPseudoProtocolURL) {
        env.openPseudoProtocolURL = [](const std::string& url) {
            QANPseudoProtocol::routeURLs({url});
        };
    }
    return env;
}

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

const char* shown(const std::optional<std::string>& text) {
    return text ? text->c_str() : "(null)";
}

// Only the unreserved characters stay: a value cannot end its parameter or add another.
std::string percentEncoded(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// A URL the store's own scheme takes, without blanks or control characters.
bool isPseudoProtocolURL(const std::string& url) {
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return QANPseudoProtocol::canHandleURL(url) && url.find("://") != std::string::npos;
}

bool hasUrlScheme(const std::string& url) {
    const size_t colon = url.find(':');
    return colon != std::string::npos && colon > 0;
}

}  // namespace

void QANPromotionSourceHandler::setEnvironment(Environment env) {
    std::lock_guard lock(environmentMutex());
    installedEnvironment() = std::move(env);
}

void QANPromotionSourceHandler::resetEnvironment() { setEnvironment({}); }

void QANPromotionSourceHandler::handleIfNeeded() {
    const Environment env = environment();
    if (env.isBackgroundMode()) {
        STORE_LOG_INFO(kTag, "[Handler] 后台模式启动，跳过处理（下次前台启动时会重试）");
        return;
    }
    const std::optional<QANPromotionSourceInfo> stored =
        QANPromotionSourceInfo::loadFromUserDefaults(env.defaults);
    if (!stored) {
        STORE_LOG_INFO(kTag, "[Handler] 本地无推广信息，跳过");
        return;
    }
    const QANPromotionSourceInfo info = applyTestOverrideOnInfo(*stored);
    if (info.consumed) {
        STORE_LOG_INFO(kTag, "[Handler] 已消费过（历史残留），清理 plist 后跳过");
        QANPromotionSourceInfo::removeFromUserDefaults(env.defaults);
        return;
    }
    STORE_LOG_INFO(kTag, "[Handler] 开始处理: %@", info.debugDescription().c_str());
    if (!nonEmpty(info.hashId)) {
        STORE_LOG_WARN(kTag, "[Handler] 无 hash，清理 plist 后退出");
        markProcessed(info);
        return;
    }
    if (!env.isNetworkReachable()) {
        STORE_LOG_WARN(kTag, "[Handler] 无网络，走兜底路径（将标记已消费）");
        handleOfflineFallbackWithLocalInfo(info);
        return;
    }
    env.fetchInstallSource(
        *info.hashId, info.parseOk ? info.channel : std::nullopt,
        info.parseOk ? info.pkgName : std::nullopt,
        [info](bool success, const std::optional<QANPromotionSourceRemoteResult>& result,
               const std::optional<QANError>& error) {
            if (success && result) {
                handleRemoteSuccessWithLocalInfo(info, *result);
                return;
            }
            STORE_LOG_ERROR(kTag, "[Handler] 后台请求失败，走本地兜底路径. err=%@",
                            error ? describe(*error).c_str() : "(null)");
            handleOfflineFallbackWithLocalInfo(info);
        });
}

void QANPromotionSourceHandler::handleRemoteSuccessWithLocalInfo(
    const QANPromotionSourceInfo& local, const QANPromotionSourceRemoteResult& remote) {
    const bool hasChannel = nonEmpty(remote.channel);
    const bool hasPkg = nonEmpty(remote.pkgName);
    const bool hasPseudo = nonEmpty(remote.clientPseudoProtocol);
    STORE_LOG_INFO(
        kTag, "[Handler.remote] 后台数据: channel=%@ pkg=%@ pseudo=%d rawLen=%lu",
        shown(remote.channel), shown(remote.pkgName), hasPseudo ? 1 : 0,
        static_cast<unsigned long>(remote.rawSourceStr ? remote.rawSourceStr->size() : 0));
    if (!hasChannel && !hasPkg && !hasPseudo) {
        STORE_LOG_INFO(
            kTag,
            "[Handler.remote] 场景(3) 后台无任何数据，保留 channel/installSource 原值，不跳转");
        markProcessed(local);
        return;
    }
    if (hasChannel) {
        const std::optional<std::string> current = QANAppConfig::channel();
        if (current != remote.channel) {
            STORE_LOG_INFO(kTag, "[Handler.remote] 渠道号更新: %@ -> %@", shown(current),
                           remote.channel->c_str());
            QANAppConfig::setChannel(remote.channel);
        } else {
            STORE_LOG_INFO(kTag, "[Handler.remote] 渠道号未变更: %@", remote.channel->c_str());
        }
        if (nonEmpty(remote.rawSourceStr)) {
            QANAppConfig::setInstallSource(remote.rawSourceStr);
            STORE_LOG_INFO(kTag, "[Handler.remote] installSource 已写入后台真值");
        } else {
            STORE_LOG_WARN(
                kTag,
                "[Handler.remote] 后台 channel 有值但 rawSourceStr 为空，installSource 未写入");
        }
    } else {
        STORE_LOG_INFO(kTag, "[Handler.remote] 后台无 channel，保留当前 channel=%@",
                       shown(QANAppConfig::channel()));
        STORE_LOG_INFO(kTag, "[Handler.remote] 后台无 channel，installSource 不写入");
    }
    bool jumped = false;
    if (hasPseudo) {
        jumped = jumpWithPseudoProtocolURL(remote.clientPseudoProtocol);
    } else if (hasPkg) {
        jumped = jumpAutoAdaptiveWithPkgName(remote.pkgName, remote.channel.value_or(""));
    } else {
        STORE_LOG_INFO(kTag, "[Handler.remote] 场景(4) 仅有 channel，不跳承接页");
    }
    STORE_LOG_INFO(kTag, "[Handler.remote] 跳转结果=%d, hasPseudo=%d hasPkg=%d hasChannel=%d",
                   jumped ? 1 : 0, hasPseudo ? 1 : 0, hasPkg ? 1 : 0, hasChannel ? 1 : 0);
    markProcessed(local);
}

void QANPromotionSourceHandler::handleOfflineFallbackWithLocalInfo(
    const QANPromotionSourceInfo& local) {
    const Environment env = environment();
    const std::optional<std::string> current = QANAppConfig::channel();
    if (nonEmpty(local.channel) && current != local.channel) {
        STORE_LOG_INFO(kTag, "[Handler.offline] 兜底渠道号更新: %@ -> %@", shown(current),
                       local.channel->c_str());
        QANAppConfig::setChannel(local.channel);
    }
    if (const auto source = buildFallbackSourceStrFromInfo(local)) {
        QANAppConfig::setInstallSource(source);
        STORE_LOG_INFO(kTag, "[Handler.offline] 兜底 installSource 已写入");
    }
    const std::string channel = nonEmpty(local.channel) ? *local.channel
                                : nonEmpty(current)     ? *current
                                                        : std::string();
    if (local.isWithPkgFormat() && nonEmpty(local.pkgName)) {
        const std::string pkgName = *local.pkgName;
        if (env.isInstalledInEngine(pkgName)) {
            STORE_LOG_INFO(kTag, "[Handler.offline] 应用已安装，延迟启动: %@", pkgName.c_str());
            qan::dispatch::after(
                std::chrono::milliseconds(static_cast<int>(kOpenInstalledAppDelaySeconds * 1000)),
                qan::dispatch::mainQueue(), [openApp = env.openApp, pkgName] { openApp(pkgName); });
        }
        STORE_LOG_INFO(kTag, "[Handler.offline] 也尝试跳转承接页: %@", pkgName.c_str());
        jumpAutoAdaptiveWithPkgName(pkgName, channel);
    } else {
        jumpAutoAdaptiveWithPkgName(local.parseOk ? local.pkgName.value_or("") : std::string(),
                                    channel);
        STORE_LOG_INFO(kTag, "[Handler.offline] 无包名兜底处理完成");
    }
    markProcessed(local);
}

void QANPromotionSourceHandler::markProcessed(const QANPromotionSourceInfo& info) {
    QANPromotionSourceInfo::removeFromUserDefaults(environment().defaults);
    STORE_LOG_INFO(kTag, "[Handler] 已清理 UserDefaults 推广记录（hash=%@）", shown(info.hashId));
}

std::string QANPromotionSourceHandler::autoAdaptiveURL(const std::string& pkgName,
                                                       const std::string& channel) {
    return "pavlow://app/callAppAutoAdaptiveEnv?pkgname=" + percentEncoded(pkgName) +
           "&promotion_channel=" + percentEncoded(channel);
}

bool QANPromotionSourceHandler::jumpAutoAdaptiveWithPkgName(
    const std::optional<std::string>& pkgName, const std::optional<std::string>& channel) {
    if (!nonEmpty(pkgName)) {
        STORE_LOG_ERROR(kTag, "[Handler.jump] pkgName 为空，无需跳转web承接, channel = %@",
                        shown(channel));
        return false;
    }
    const std::string url = autoAdaptiveURL(*pkgName, channel.value_or(""));
    STORE_LOG_INFO(kTag, "[Handler.jump] AutoAdaptive URL=%@", url.c_str());
    if (!isPseudoProtocolURL(url)) {
        STORE_LOG_ERROR(kTag, "[Handler.jump] 无效的 AutoAdaptive URL: %@", url.c_str());
        return false;
    }
    environment().openPseudoProtocolURL(url);
    return true;
}

bool QANPromotionSourceHandler::jumpWithPseudoProtocolURL(const std::optional<std::string>& url) {
    if (!nonEmpty(url)) return false;
    STORE_LOG_INFO(kTag, "[Handler.jump] 伪协议 URL=%@", url->c_str());
    if (isPseudoProtocolURL(*url)) {
        environment().openPseudoProtocolURL(*url);
        return true;
    }
    if (hasUrlScheme(*url)) {
        // Only the store's own scheme is followed from the backend's answer.
        STORE_LOG_ERROR(kTag, "[Handler.jump] 非伪协议 URL，不打开: %@", url->c_str());
    } else {
        STORE_LOG_ERROR(kTag, "[Handler.jump] 无效的伪协议 URL: %@", url->c_str());
    }
    return false;
}

std::optional<std::string> QANPromotionSourceHandler::buildFallbackSourceStrFromInfo(
    const QANPromotionSourceInfo& info) {
    if (!info.parseOk) return std::nullopt;
    nlohmann::json source = nlohmann::json::object();
    if (nonEmpty(info.channel)) source["channel_id"] = *info.channel;
    if (nonEmpty(info.pkgName)) source["pkg_name"] = *info.pkgName;
    if (source.empty()) return std::nullopt;
    try {
        return source.dump();
    } catch (const nlohmann::json::exception& error) {
        STORE_LOG_WARN(kTag, "[Handler.installSource] 兜底 sourceStr 序列化失败: %@", error.what());
        return std::nullopt;
    }
}
