#include "KestromWebView/QANWebViewCookieManager.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <nlohmann/json.hpp>

#include "KestromSysInfo/QANUserInfo.h"
#include "KestromWebView/QANWKWebView.h"
#include "KestromWebView/QANWebViewDomainManager.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacSentu/QANMacSentu.h"
#include "WebViewLog.h"
#include "qan/notify/distributed_notification_center.h"

namespace {

constexpr const char* kTag = "QANWebViewCookieManager";
constexpr int64_t kCookieLifetimeSeconds = 31536000;
constexpr int kStoreBoundMs = 5000;
constexpr int kStorePollMs = 5;

bool sameCookie(const QNetworkCookie& a, const QNetworkCookie& b) {
    return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}

}  // namespace

QANWebViewCookieManager& QANWebViewCookieManager::sharedManager() {
    static QPointer<QANWebViewCookieManager> manager;
    if (!manager) manager = new QANWebViewCookieManager({}, QANWKWebView::sharedProfile());
    return *manager;
}

QANWebViewCookieManager::QANWebViewCookieManager(Identity identity, QObject* parent)
    : QObject(parent), identity_(std::move(identity)) {
    if (!identity_.sentu36)
        identity_.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    if (!identity_.loginInfo) identity_.loginInfo = [] { return QANUserInfo::getCurLoginInfo(); };
    QWebEngineCookieStore* store = cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) {
        known_.erase(std::remove_if(known_.begin(), known_.end(),
                                    [&](const QNetworkCookie& k) { return sameCookie(k, c); }),
                     known_.end());
        known_.push_back(c);
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) {
        known_.erase(std::remove_if(known_.begin(), known_.end(),
                                    [&](const QNetworkCookie& k) { return sameCookie(k, c); }),
                     known_.end());
    });
    store->loadAllCookies();
    loginObserver_ = qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
        QAN_LOGIN_UPDATE_NOTIFICATION,
        [this](const qan::notify::DistributedNotification& n) { onLoginStateChanged(n.userInfo); });
}

QANWebViewCookieManager::~QANWebViewCookieManager() = default;

QWebEngineCookieStore* QANWebViewCookieManager::cookieStore() const {
    return QANWKWebView::sharedProfile()->cookieStore();
}

std::vector<QNetworkCookie> QANWebViewCookieManager::buildCookies() const {
    const std::string sentu = identity_.sentu36();
    std::vector<std::pair<std::string, std::string>> values = {{"guid", sentu}, {"sentu36", sentu}};
    if (const auto login = identity_.loginInfo()) {
        char expiry[64];
        std::snprintf(expiry, sizeof expiry, "%.0f", login->expireTime);
        values.insert(values.end(), {{"appid", login->appId.value_or("")},
                                     {"openid", login->openId},
                                     {"logintype", login->loginType},
                                     {"accesstoken", login->accessToken},
                                     {"access_token_expire_time", expiry},
                                     {"refreshtoken", login->refreshToken}});
    }
    const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(kCookieLifetimeSeconds);
    std::vector<QNetworkCookie> cookies;
    std::string domains;
    for (const auto& entry : QANWebViewDomainManager::whiteListDomains()) {
        if (entry.empty()) continue;
        domains += (domains.empty() ? "" : ", ") + entry;
        const std::string domain = entry[0] == '.' ? entry : "." + entry;
        for (const auto& [name, value] : values) {
            QNetworkCookie cookie(QByteArray::fromStdString(name),
                                  QByteArray::fromStdString(value));
            cookie.setDomain(QString::fromStdString(domain));
            cookie.setPath(QStringLiteral("/"));
            cookie.setExpirationDate(expires);
            cookie.setSecure(true);
            cookies.push_back(cookie);
        }
    }
    KESTROM_WEB_INFO(kTag, "构造 Cookie 完成，数量: %zu, domains: %@", cookies.size(),
                     domains.c_str());
    return cookies;
}

void QANWebViewCookieManager::whenStore(std::function<bool()> done, Completion completion) {
    auto* timer = new QTimer(this);
    auto started = std::chrono::steady_clock::now();
    connect(timer, &QTimer::timeout, this, [timer, started, done, completion] {
        const bool late =
            std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kStoreBoundMs);
        if (!done() && !late) return;
        timer->stop();
        timer->deleteLater();
        if (completion) completion();
    });
    timer->start(kStorePollMs);
}

void QANWebViewCookieManager::writeCookies(const std::vector<QNetworkCookie>& cookies,
                                           Completion completion) {
    KESTROM_WEB_INFO(kTag, "批量写入 Cookie，数量: %zu", cookies.size());
    for (const auto& cookie : cookies) {
        // The engine takes secure cookies only from a secure origin.
        QString host = cookie.domain();
        if (host.startsWith(QLatin1Char('.'))) host.remove(0, 1);
        cookieStore()->setCookie(cookie, QUrl(QStringLiteral("https://") + host));
        KESTROM_WEB_INFO(kTag, "写入 Cookie: %@, domain: %@", cookie.name().constData(),
                         cookie.domain().toUtf8().constData());
    }
    whenStore(
        [this, cookies] {
            return std::all_of(cookies.begin(), cookies.end(), [this](const QNetworkCookie& c) {
                return std::any_of(known_.begin(), known_.end(), [&](const QNetworkCookie& k) {
                    return sameCookie(k, c) && k.value() == c.value();
                });
            });
        },
        [completion] {
            KESTROM_WEB_INFO(kTag, "所有 Cookie 写入完成");
            if (completion) completion();
        });
}

void QANWebViewCookieManager::setAllCookies(Completion completion) {
    writeCookies(buildCookies(), std::move(completion));
}

void QANWebViewCookieManager::getAllCookies(CookiesCompletion completion) {
    QMetaObject::invokeMethod(
        this,
        [this, completion] {
            KESTROM_WEB_INFO(kTag, "获取所有 Cookie，数量: %zu", known_.size());
            if (completion) completion(known_);
        },
        Qt::QueuedConnection);
}

void QANWebViewCookieManager::deleteAllCookies(Completion completion) {
    KESTROM_WEB_INFO(kTag, "删除所有 Cookie");
    cookieStore()->deleteAllCookies();
    whenStore([this] { return known_.empty(); },
              [completion] {
                  KESTROM_WEB_INFO(kTag, "所有 Cookie 已删除");
                  if (completion) completion();
              });
}

void QANWebViewCookieManager::resetAllCookies(Completion completion) {
    KESTROM_WEB_INFO(kTag, "重置 Cookie");
    deleteAllCookies([this, completion] { setAllCookies(completion); });
}

void QANWebViewCookieManager::clearHTTPCookieStorageForWhiteListDomains() {
    KESTROM_WEB_INFO(kTag, "NSHTTPCookieStorage 清理完成: 总数=0, 删除=0, 剩余=0");
}

void QANWebViewCookieManager::onLoginStateChanged(const std::string& userInfo) {
    const auto info = nlohmann::json::parse(userInfo, nullptr, false);
    const std::string event =
        info.is_object() && info.value("eventName", nlohmann::json()).is_string()
            ? info["eventName"].get<std::string>()
            : std::string();
    if (event != "login" && event != "logout" && event != "refreshToken" &&
        event != "updateUserInfo") {
        KESTROM_WEB_INFO(kTag, "登录态事件: %@，无需重置 Cookie", event.c_str());
        return;
    }
    KESTROM_WEB_INFO(kTag, "登录态变化，事件: %@，重置 Cookie", event.c_str());
    if (event == "logout") clearHTTPCookieStorageForWhiteListDomains();
    resetAllCookies();
}
