// Opened URLs: how a batch sets the start type, and where each URL goes.

#include <cctype>

#include "StoreLog.h"
#include "StorvaneApp/AppDelegate.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvaneApp/StoreURL.h"
#include "StorvaneCore/LaunchMonitor.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANPseudoProtocol.h"
#include "StorvaneUpdates/UpdateUIManager.h"

namespace {

constexpr const char* kTag = "AppDelegate";

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string joined(const std::vector<std::string>& urls) {
    std::string all = "[";
    for (const std::string& url : urls) all += (all.size() > 1 ? ", " : "") + url;
    return all + "]";
}

std::optional<int64_t> integerValue(const std::string& text) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used, 10);
        if (used != text.size()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The start type a store-scheme URL declares itself, when it declares a valid one.
std::optional<StartTypeDecision> declaredStartType(const StoreURL& url) {
    const std::optional<std::string> type = url.lastQueryValue("call_type");
    if (!type || type->empty()) return std::nullopt;
    const std::optional<int64_t> startType = integerValue(*type);
    if (!startType || *startType < 1 || *startType > 5) {
        STORE_LOG_WARN(kTag, "URL 声明的 call_type=%@ 越界，回退到 host 推断", type->c_str());
        return std::nullopt;
    }
    int64_t subtype = 0;
    const std::optional<std::string> declared = url.lastQueryValue("call_subtype");
    if (declared && !declared->empty()) {
        const std::optional<int64_t> value = integerValue(*declared);
        if (!value || *value < 0 || *value > 9) {
            STORE_LOG_WARN(kTag, "URL 声明的 call_subtype=%@ 越界，按未知处理", declared->c_str());
        } else {
            subtype = *value;
        }
    }
    return StartTypeDecision{*startType, subtype};
}

StartTypeDecision pair(int64_t type, int64_t subtype) { return {type, subtype}; }

}  // namespace

StartTypeDecision AppDelegate::decideStartType(const std::vector<std::string>& urls,
                                               bool fromSelf) {
    if (urls.empty()) return pair(1, 3);
    bool fileSeen = false;
    const std::string* deciding = nullptr;
    for (const std::string& url : urls) {
        if (QANFileRoutes::canHandleURL(url)) {
            fileSeen = true;
        } else if (!deciding) {
            deciding = &url;
        }
    }
    if (!deciding) return fileSeen ? pair(5, 4) : pair(1, 3);
    const std::optional<StoreURL> url = StoreURL::parse(*deciding);
    if (url && url->scheme == "qan") {
        if (auto declared = declaredStartType(*url)) return *declared;
        if (url->firstQueryValue("internal_route") == std::optional<std::string>("1")) {
            STORE_LOG_INFO(kTag, "应用内路由，保持启动方式 %@/%@",
                           QANAppConfig::startTypeLabel(QANAppConfig::startType()).c_str(),
                           QANAppConfig::callSubtypeLabel(QANAppConfig::callSubtype()).c_str());
            return {};
        }
        const std::string host = lower(url->host);
        if (host == "cleantool") return pair(4, 7);
        if (url->lastQueryValue("reason") == std::optional<std::string>("app_is_not_installed")) {
            return pair(5, 6);
        }
        if (host == "install" && lower(url->path).find("applet") != std::string::npos) {
            return pair(5, 6);
        }
    }
    if (!fromSelf) return pair(2, 5);
    STORE_LOG_INFO(kTag, "本进程回环的裸 scheme（未带 internal_route），保持启动方式 %@/%@：%@",
                   QANAppConfig::startTypeLabel(QANAppConfig::startType()).c_str(),
                   QANAppConfig::callSubtypeLabel(QANAppConfig::callSubtype()).c_str(),
                   deciding->c_str());
    return {};
}

void AppDelegate::applyStartTypeForOpenURLs(const std::vector<std::string>& urls, bool fromSelf) {
    const StartTypeDecision decision = decideStartType(urls, fromSelf);
    if (decision.startType) {
        QANAppConfig::setStartType(*decision.startType, decision.callSubtype.value_or(0));
    }
}

void AppDelegate::openURLs(const std::vector<std::string>& urls, bool fromSelf) {
    STORE_LOG_INFO(kTag, "openURLs:%@ applicationDidFinishLaunching:%d startType:%@",
                   joined(urls).c_str(), isApplicationDidFinishLaunching() ? 1 : 0,
                   QANAppConfig::startTypeLabel(QANAppConfig::startType()).c_str());
    const int64_t phase = UpdateUIManager::sharedManager().currentUIPhase();
    if (phase != 0) {
        STORE_LOG_WARN(kTag, "当前更新ui状态为:%d，不响应外call。", static_cast<int>(phase));
        return;
    }
    if (!urls.empty()) applyStartTypeForOpenURLs(urls, fromSelf);
    std::vector<OpenedURL> batch;
    for (const std::string& url : urls) batch.push_back({url, fromSelf});
    if (isApplicationDidFinishLaunching()) {
        processOpenedURLs(batch);
        return;
    }
    pendingURLs_.insert(pendingURLs_.end(), batch.begin(), batch.end());
    pendingURLsFromSelf_ = pendingURLsFromSelf_ || fromSelf;
    STORE_LOG_INFO(kTag, "应用尚未完成启动，缓存 %lu 个URL待后续处理",
                   static_cast<unsigned long>(urls.size()));
}

void AppDelegate::reopen() { shell_->applicationShouldHandleReopen(shell_->hasMainWindow()); }

std::vector<std::string> AppDelegate::pendingURLs() const {
    std::vector<std::string> urls;
    for (const OpenedURL& opened : pendingURLs_) urls.push_back(opened.url);
    return urls;
}

void AppDelegate::processPendingURLs() {
    if (pendingURLs_.empty()) return;
    STORE_LOG_INFO(kTag, "开始处理缓存的 %lu 个URL, startType:%ld subtype:%ld",
                   static_cast<unsigned long>(pendingURLs_.size()),
                   static_cast<long>(QANAppConfig::startType()),
                   static_cast<long>(QANAppConfig::callSubtype()));
    applyStartTypeForOpenURLs(pendingURLs(), pendingURLsFromSelf_);
    const std::vector<OpenedURL> batch = std::move(pendingURLs_);
    pendingURLs_.clear();
    pendingURLsFromSelf_ = false;
    processOpenedURLs(batch);
}

std::size_t AppDelegate::processURLs(const std::vector<std::string>& urls, bool fromSelf) {
    std::vector<OpenedURL> batch;
    for (const std::string& url : urls) batch.push_back({url, fromSelf});
    return processOpenedURLs(batch);
}

std::size_t AppDelegate::processOpenedURLs(const std::vector<OpenedURL>& batch) {
    if (batch.empty()) {
        STORE_LOG_INFO(kTag, "[URL处理] 没有URL需要处理");
        return 0;
    }
    std::vector<std::string> urls;
    for (const OpenedURL& opened : batch) urls.push_back(opened.url);
    STORE_LOG_INFO(kTag, "[URL处理] 开始处理 %lu 个URL", static_cast<unsigned long>(urls.size()));
    const bool silent = QANRoutes::checkSilentModeFromURLs(urls);
    STORE_LOG_INFO(kTag, "[URL处理] 静默模式: %@", silent ? "YES" : "NO");
    if (silent) {
        LaunchMonitor::sharedMonitor().cancelMonitoring();
    } else {
        shell_->orderWindowFront();
    }
    std::size_t routed = 0;
    std::vector<std::string> files;
    std::vector<std::string> pseudo;
    for (const OpenedURL& opened : batch) {
        STORE_LOG_INFO(kTag, "[URL处理] 正在处理URL: %@", opened.url.c_str());
        const RouteOrigin origin =
            opened.fromSelf ? RouteOrigin::ThisProcess : RouteOrigin::OtherProcess;
        if (QANRoutes::routeURL(opened.url, origin)) {
            STORE_LOG_INFO(kTag, "[URL处理] 内部路由处理成功: %@", opened.url.c_str());
            ++routed;
        } else if (QANFileRoutes::canHandleURL(opened.url)) {
            files.push_back(opened.url);
        } else {
            STORE_LOG_INFO(kTag, "[URL处理] 加入伪协议处理队列: %@", opened.url.c_str());
            pseudo.push_back(opened.url);
        }
    }
    std::size_t handledFiles = 0;
    for (const std::string& file : files) {
        if (QANFileRoutes::routeURL(file)) ++handledFiles;
    }
    if (!pseudo.empty()) QANPseudoProtocol::routeURLs(pseudo);
    STORE_LOG_INFO(kTag, "[URL处理] 处理完成 - 内部路由: %lu, 文件处理: %lu, 伪协议: %lu",
                   static_cast<unsigned long>(routed), static_cast<unsigned long>(handledFiles),
                   static_cast<unsigned long>(pseudo.size()));
    return routed + handledFiles + pseudo.size();
}
