#include "KestromWebView/QANSWCacheManager.h"

#include "KestromWebView/QANOfflinePkgManager.h"
#include "KestromWebView/QANWebViewSettings.h"
#include "WebViewLog.h"

namespace {
constexpr const char* kTag = "QANSWCacheManager";
}

QANSWCacheManager::QANSWCacheManager(QANSWCacheManagerDelegate* delegate, QObject* parent)
    : QObject(parent), delegate(delegate) {}

QANSWCacheManager::~QANSWCacheManager() { cancelTimeoutTimer(); }

bool QANSWCacheManager::startCacheDetectionWithURL(const std::optional<QUrl>& url) {
    if (isLoading) {
        KESTROM_WEB_INFO(kTag, "[SW] 正在加载 SW 缓存时触发检测，跳过 SW 逻辑直接加载错误页");
        isLoading = false;
        notifyLoadOfflineFile(std::nullopt);
        return false;
    }
    if (url && url->isValid()) {
        const std::string path = url->path().toStdString();
        if (QANOfflinePkgManager::getStaticOfflineFilePathForURLPath(path)) {
            const auto name = QANOfflinePkgManager::staticOfflinePageName(path);
            KESTROM_WEB_INFO(kTag, "[StaticOffline] 找到静态离线页，直接加载: %@", name->c_str());
            notifyLoadOfflineFile(name);
            return true;
        }
    }
    KESTROM_WEB_INFO(kTag, "直接加载本地错误页（SW 检测已废弃）");
    notifyLoadOfflineFile(std::nullopt);
    return false;
}

void QANSWCacheManager::startTimeoutTimer() {
    cancelTimeoutTimer();
    KESTROM_WEB_INFO(kTag, "[SW] 启动超时定时器，超时时间: %.1f秒", timeoutInterval);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &QANSWCacheManager::handleTimeout);
    timer_->start(static_cast<int>(timeoutInterval * 1000));
}

void QANSWCacheManager::handleTimeout() {
    KESTROM_WEB_WARN(kTag, "[SW] SW 缓存加载超时（%.1f秒），展示错误页", timeoutInterval);
    cancelTimeoutTimer();
    isLoading = false;
    notifyLoadOfflineFile(std::nullopt);
}

void QANSWCacheManager::cancelTimeoutTimer() {
    if (!timer_) return;
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
    KESTROM_WEB_INFO(kTag, "[SW] 已取消超时定时器");
}

void QANSWCacheManager::resetLoadingState() {
    if (!isLoading) return;
    KESTROM_WEB_INFO(kTag, "[SW] 页面 PageReady，重置加载状态");
    cancelTimeoutTimer();
    isLoading = false;
}

void QANSWCacheManager::cancelDetection() {
    KESTROM_WEB_INFO(kTag, "[SW] 取消缓存检测");
    cancelTimeoutTimer();
    isLoading = false;
}

void QANSWCacheManager::notifyLoadOfflineFile(const std::optional<std::string>& name) {
    if (delegate) delegate->swCacheManagerNeedLoadOfflineFile(this, name);
}

bool QANSWCacheManager::shouldUseWebOfflineCacheForURL(const QUrl& url) {
    const QString text = url.toString();
    for (const auto& host : QANWebViewSettings::current().storeWebHosts) {
        if (text == QString::fromStdString(host) + QStringLiteral("/mine")) return true;
    }
    return false;
}
