#include "QANLongLink/QANLongLink.h"

#include <cmath>
#include <limits>

#include "InnerWebSocketListener.h"
#include "LongLinkCore.h"
#include "LongLinkLog.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

QANLongLink::Core::Core(QANLongLink& owner, QANLongLinkEnvironment environment)
    : owner(owner),
      env(std::move(environment)),
      client(std::make_unique<WebSocketClient>(queue())),
      sse(std::make_unique<SseSession>()) {}

QANLongLink::Core::~Core() {
    stopKeepAliveTimer();
    if (webSocket) {
        webSocket->setDelegate({});
        webSocket->close();
        webSocket.reset();
    }
    client.reset();
    sse.reset();
}

qan::dispatch::Queue& QANLongLink::Core::queue() const {
    return env.queue ? *env.queue : qan::dispatch::mainQueue();
}

QANLongLinkSettings QANLongLink::Core::currentSettings() const {
    std::lock_guard lock(mutex);
    return settings;
}

std::string QANLongLink::Core::host() const {
    const auto current = currentSettings();
    const uint64_t envType = env.jsonCmdEnvType ? env.jsonCmdEnvType() : 0;
    return envType == 0 ? current.releaseHost : current.testHost;
}

std::string QANLongLink::Core::socketURL() const {
    return std::string(currentSettings().secure ? "wss://" : "ws://") + host() + kSubscribePath;
}

void QANLongLink::Core::tap(const std::string& direction, const std::string& event,
                            const std::string& payload, const std::string& error) {
    qan::notify::UserInfo info{{"direction", direction}, {"event", event}};
    if (!payload.empty()) info["payload"] = payload;
    if (!error.empty()) info["error"] = error;
    qan::notify::NotificationCenter::defaultCenter().post(QANLongLinkTapNotification, &owner,
                                                          std::move(info));
}

void QANLongLink::Core::start(int32_t delayMs) {
    if (started.exchange(true)) {
        LONGLINK_INFO("已启动");
        return;
    }
    LONGLINK_INFO("启动长链接 delay:%d ms", delayMs);
    qan::dispatch::after(std::chrono::milliseconds(delayMs), queue(), [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        LONGLINK_INFO("正式启动长链接");
        self->buildSocket();
    });
}

void QANLongLink::Core::changeHeartInterval(double seconds) {
    const double current = heartInterval.load();
    if (!(seconds > 0)) {
        LONGLINK_INFO("setHeartInterval 忽略非法值 %.2f，保持原值 %.2fs", seconds, current);
        return;
    }
    if (std::fabs(seconds - current) < std::numeric_limits<double>::epsilon()) return;
    heartInterval = seconds;
    LONGLINK_INFO("心跳间隔已更新为 %.0fs，重启保活定时器", seconds);
    if (keepAliveTimer) startKeepAliveTimer();
}

QANLongLink& QANLongLink::sharedInstance() {
    static QANLongLink link(QANLongLinkEnvironment::system());
    return link;
}

QANLongLink::QANLongLink(QANLongLinkEnvironment environment)
    : core_(std::make_shared<Core>(*this, std::move(environment))) {
    core_->delegate = std::make_shared<InnerWebSocketListener>(core_);
}

QANLongLink::~QANLongLink() = default;

QANLongLinkSettings QANLongLink::settings() const { return core_->currentSettings(); }

void QANLongLink::setSettings(const QANLongLinkSettings& settings) {
    std::lock_guard lock(core_->mutex);
    core_->settings = settings;
}

void QANLongLink::startWSWithDelay(int32_t delayMs) { core_->start(delayMs); }

void QANLongLink::addWSReceiver(const std::shared_ptr<const WSReceiver>& receiver) {
    if (!receiver) return;
    LONGLINK_INFO("addWSReceiver:%p", static_cast<const void*>(receiver.get()));
    {
        std::lock_guard lock(core_->mutex);
        core_->receivers.push_back(receiver);
    }
    startWSWithDelay(500);
}

void QANLongLink::removeWSReceiver(const std::shared_ptr<const WSReceiver>& receiver) {
    if (!receiver) return;
    LONGLINK_INFO("removeWSReceiver:%p", static_cast<const void*>(receiver.get()));
    std::lock_guard lock(core_->mutex);
    std::erase(core_->receivers, receiver);
}

void QANLongLink::setEnvInfoProvider(EnvInfoProvider provider) {
    std::lock_guard lock(core_->mutex);
    core_->envInfoProvider = std::move(provider);
}

void QANLongLink::setHeartInterval(double seconds) { core_->changeHeartInterval(seconds); }

double QANLongLink::heartInterval() const { return core_->heartInterval.load(); }

bool QANLongLink::started() const { return core_->started.load(); }

void QANLongLink::sendWSMsg(const std::string& text) { core_->tap("out", "msg_send", text); }

void QANLongLink::sendWSMsg(const nlohmann::json& object) {
    sendWSMsg(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void QANLongLink::startSSEWithPath(const std::string& path,
                                   const std::optional<nlohmann::json>& queryDic,
                                   const std::optional<nlohmann::json>& headers,
                                   const std::optional<nlohmann::json>& postBody,
                                   SSEDataReceiver dataReceiver, SSEEndReceiver endReceiver) {
    try {
        core_->startSSE(path, queryDic, headers, postBody, std::move(dataReceiver), endReceiver);
    } catch (const std::exception& e) {
        // Nothing has been started when preparing the request throws.
        LONGLINK_ERROR("SSE 请求失败: %@", e.what());
        if (endReceiver) endReceiver(false, {kErrorDomain, kErrorRequestFailed, e.what()});
    }
}

std::string QANLongLink::socketURL() const { return core_->socketURL(); }
