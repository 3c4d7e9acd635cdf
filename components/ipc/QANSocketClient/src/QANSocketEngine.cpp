#include "QANSocketClient/QANSocketEngine.h"

#include <chrono>
#include <exception>
#include <random>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine_log.h"
#include "log_redaction.h"

using namespace piplet;

namespace {

constexpr const char* kRegistAction = "regist";
constexpr const char* kNoHandlerError = "未找到请求处理器";
constexpr const char* kServiceRestartError = "Service异常";

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

template <class Handler>
Handler lookup(std::shared_mutex& mutex, const std::unordered_map<std::string, Handler>& handlers,
               const std::string& action) {
    std::shared_lock lock(mutex);
    auto found = handlers.find(action);
    return found == handlers.end() ? Handler() : found->second;
}

}  // namespace

QANSocketEngine::QANSocketEngine(std::string socketPath, QANServiceStarter starter)
    : starter_(std::move(starter)),
      processingQueue_(kProcessingQueueLabel),
      client_(std::move(socketPath)) {
    client_.setMessageCallback([this](const std::string& payload) { dispatch(payload); });
}

QANSocketEngine::~QANSocketEngine() {
    client_.disconnect();
    // Handlers still queued may answer through the client, which must outlive them.
    processingQueue_.sync([] {});
}

std::string QANSocketEngine::serverPath() const {
    std::lock_guard lock(identityMutex_);
    return serverPath_;
}

void QANSocketEngine::setServerPath(const std::string& path) {
    std::lock_guard lock(identityMutex_);
    serverPath_ = path;
}

std::string QANSocketEngine::clientName() const {
    std::lock_guard lock(identityMutex_);
    return clientName_;
}

bool QANSocketEngine::connect(const std::string& clientName, int pid) {
    {
        std::lock_guard lock(identityMutex_);
        clientName_ = clientName;
        pid_ = pid;
    }
    ENGINE_LOG(kLogInfo, "开始连接服务 - 客户端名称: %s, PID: %d", clientName.c_str(), pid);
    client_.reportMonitorEvent(QANSocketClient::MonitorEvent::ConnectStart, 0, "");

    IPCError lastError;
    const int rounds = maxConnectRetries();
    for (int round = 0; round <= rounds; ++round) {
        if (round > 0) {
            ENGINE_LOG(kLogWarn, "第 %d 次重试：重启服务并重新连接", round);
            if (!ensureServiceRunning()) {
                ENGINE_LOG(kLogError, "第 %d 次重试：重启服务失败", round);
                continue;
            }
        }
        const bool connected = waitForConnection(
            [&](IPCError& error) {
                if (client_.connectToServer(&error)) return true;
                lastError = error;
                return false;
            },
            kConnectRoundSeconds);
        if (!connected) {
            ENGINE_LOG(kLogWarn, "第 %d 轮连接超时, lastError: [%d] %s", round, lastError.code,
                       lastError.message.c_str());
            continue;
        }
        ENGINE_LOG(kLogInfo, "第 %d 轮连接成功", round);
        if (registerToServer()) {
            client_.reportMonitorEvent(QANSocketClient::MonitorEvent::ConnectSuccess, 0, "");
            return true;
        }
        client_.reportMonitorEvent(QANSocketClient::MonitorEvent::ConnectFailed,
                                   kIPCErrorRegisterFailed, "register to server failed");
        return false;
    }
    ENGINE_LOG(kLogError, "连接服务失败，所有重试均已用尽");
    client_.clear();
    client_.reportMonitorEvent(QANSocketClient::MonitorEvent::ConnectFailed, lastError.code,
                               lastError.message);
    return false;
}

bool QANSocketEngine::waitForConnection(const std::function<bool(IPCError& error)>& attempt,
                                        int limitSeconds) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    milliseconds delay(100);
    while (duration_cast<seconds>(steady_clock::now() - start).count() < limitSeconds) {
        IPCError error;
        if (attempt(error)) return true;
        std::this_thread::sleep_for(delay);
        if (delay < milliseconds(1000)) delay *= 2;
        ENGINE_LOG(kLogInfo, "等待连接，延迟: %dms, error: %s", static_cast<int>(delay.count()),
                   error.message.c_str());
    }
    return false;
}

bool QANSocketEngine::registerToServer() {
    ENGINE_LOG(kLogInfo, "向服务器注册客户端");
    QANSocketMsgData message;
    message.action = kRegistAction;
    if (engineReady.load()) {
        message.info = std::map<std::string, std::string>{{"engineIsReady", "true"}};
    }
    const bool sent = sendMessage(message);
    ENGINE_LOG(kLogInfo, "客户端注册%s", sent ? "成功" : "失败");
    return sent;
}

void QANSocketEngine::disconnect() {
    ENGINE_LOG(kLogInfo, "断开服务连接");
    {
        std::unique_lock lock(messageHandlersMutex_);
        ENGINE_LOG(kLogInfo, "清理消息处理器, 数量: %zu", messageHandlers_.size());
        messageHandlers_.clear();
    }
    {
        std::unique_lock lock(requestHandlersMutex_);
        ENGINE_LOG(kLogInfo, "清理请求处理器, 数量: %zu", requestHandlers_.size());
        requestHandlers_.clear();
    }
    client_.disconnect();
    ENGINE_LOG(kLogInfo, "服务连接已断开");
}

std::optional<std::string> QANSocketEngine::outgoingText(QANSocketMsgData& message,
                                                         const std::string& type) const {
    message.type = type;
    {
        std::lock_guard lock(identityMutex_);
        message.from = clientName_;
        message.pid = pid_;
    }
    std::optional<std::string> text = message.to_json();
    if (!text) ENGINE_LOG(kLogError, "消息处理错误: %s", "消息包含无效的UTF-8文本");
    return text;
}

bool QANSocketEngine::handOver(const std::string& text, const char* logFormat) {
    ENGINE_LOG(kLogInfo, logFormat, redactForLog(text).c_str());
    return client_.sendMessage(text);
}

bool QANSocketEngine::send(QANSocketMsgData message, const std::string& type,
                           const char* logFormat) {
    const std::optional<std::string> text = outgoingText(message, type);
    return text && handOver(*text, logFormat);
}

bool QANSocketEngine::sendMessage(const QANSocketMsgData& message) {
    return send(message, "event", "发送消息: %s");
}

bool QANSocketEngine::sendRequest(const QANSocketMsgData& request, ResponseCallback callback,
                                  int timeoutMs) {
    QANSocketMsgData message = request;
    message.request_id = generateRequestId();
    message.timeout_ms = timeoutMs;
    {
        std::unique_lock lock(pendingMutex_);
        pendingRequests_[message.request_id] = PendingRequest{std::move(callback)};
    }
    const std::optional<std::string> text = outgoingText(message, "request");
    if (!text) {
        // Never written, so never answered: keeping the callback would leak it. A text the
        // client refuses while unconnected stays queued and may still be answered.
        std::unique_lock lock(pendingMutex_);
        pendingRequests_.erase(message.request_id);
        return false;
    }
    return handOver(*text, "发送请求: %s");
}

std::string QANSocketEngine::generateRequestId() {
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static std::mutex mutex;
    static std::mt19937 generator = [] {
        try {
            std::random_device device("/dev/urandom");
            return std::mt19937(static_cast<std::mt19937::result_type>(device()));
        } catch (...) {
            // Without the device the ids only need to differ between processes and runs.
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            return std::mt19937(static_cast<std::mt19937::result_type>(now ^ getpid()));
        }
    }();
    std::uniform_int_distribution<int> pick(0, 35);
    std::string id(16, '0');
    std::lock_guard lock(mutex);
    for (char& c : id) c = kAlphabet[pick(generator)];
    return id;
}

void QANSocketEngine::dispatch(const std::string& payload) {
    ENGINE_LOG(kLogInfo, "收到消息: %s", redactForLog(payload).c_str());
    try {
        if (payload == QANSocketClient::kRestartService) {
            cleanupPendingRequestsWhenServiceRestart();
            ensureServiceRunning();
            return;
        }
        if (payload == QANSocketClient::kRegisterToServer) {
            registerToServer();
            return;
        }
        const std::optional<QANSocketMsgData> message = QANSocketMsgData::from_json(payload);
        if (!message) {
            ENGINE_LOG(kLogError, "解析消息失败，无效的消息格式: %s",
                       redactForLog(payload).c_str());
            ENGINE_LOG(kLogError, "消息处理错误: %s", "无效的消息格式");
            return;
        }
        if (message->type == "request") {
            handleRequest(*message);
        } else if (message->type == "response") {
            handleResponse(*message);
        } else {
            handleMessage(*message);
        }
    } catch (...) {
        ENGINE_LOG(kLogError, "消息处理错误: %s", describe(std::current_exception()).c_str());
    }
}

void QANSocketEngine::registerMessageHandler(
    const std::map<std::string, MessageHandler>& handlers) {
    ENGINE_LOG(kLogInfo, "注册消息处理器, 数量: %zu", handlers.size());
    std::unique_lock lock(messageHandlersMutex_);
    for (const auto& [action, handler] : handlers) {
        messageHandlers_[action] = handler;
        ENGINE_LOG(kLogDebug, "注册消息处理器: %s", action.c_str());
    }
}

void QANSocketEngine::registerRequestHandler(const std::string& action, RequestHandler handler) {
    ENGINE_LOG(kLogInfo, "注册请求处理器: %s", action.c_str());
    std::unique_lock lock(requestHandlersMutex_);
    requestHandlers_[action] = std::move(handler);
}

void QANSocketEngine::registerRequestHandler(
    const std::map<std::string, RequestHandler>& handlers) {
    ENGINE_LOG(kLogInfo, "注册多个请求处理器, 数量: %zu", handlers.size());
    std::unique_lock lock(requestHandlersMutex_);
    for (const auto& [action, handler] : handlers) {
        ENGINE_LOG(kLogInfo, "注册请求处理器: %s", action.c_str());
        requestHandlers_[action] = handler;
    }
}

void QANSocketEngine::setMonitorCallback(QANSocketClient::MonitorCallback callback) {
    client_.setMonitorCallback(std::move(callback));
}

void QANSocketEngine::handleMessage(const QANSocketMsgData& message) {
    ENGINE_LOG(kLogInfo, "处理普通消息, 动作: %s, 来源: %s", message.action.c_str(),
               message.from.c_str());
    MessageHandler handler = lookup(messageHandlersMutex_, messageHandlers_, message.action);
    if (!handler) {
        ENGINE_LOG(kLogWarn, "没有找到消息处理器: %s", message.action.c_str());
        return;
    }
    ENGINE_LOG(kLogInfo, "已找到相应的消息处理器");
    ENGINE_LOG(kLogInfo, "消息处理器进入异步 IPC 处理队列");
    processingQueue_.async([handler = std::move(handler), message] {
        try {
            handler(message);
        } catch (...) {
            ENGINE_LOG(kLogError, "消息处理器异常: %s", describe(std::current_exception()).c_str());
        }
    });
}

void QANSocketEngine::sendErrorResponse(const QANSocketMsgData& request, int64_t code,
                                        const std::string& error, const char* logFormat,
                                        const char* failFormat) {
    QANSocketMsgData response;
    response.action = request.action;
    response.request_id = request.request_id;
    response.to = request.from;
    response.error_code = code;
    response.info = std::map<std::string, std::string>{{"error", error}};
    if (!send(response, "response", logFormat)) {
        ENGINE_LOG(kLogError, failFormat, request.request_id.c_str());
    }
}

QANSocketEngine::Responder QANSocketEngine::makeResponder(const QANSocketMsgData& request) {
    return [this, requestId = request.request_id,
            requester = request.from](const QANSocketMsgData& answer) {
        QANSocketMsgData response = answer;
        response.request_id = requestId;
        response.to = requester;
        if (!send(response, "response", "发送响应: %s")) {
            ENGINE_LOG(kLogError, "发送响应失败, 请求ID: %s", requestId.c_str());
        }
    };
}

void QANSocketEngine::handleRequest(const QANSocketMsgData& request) {
    ENGINE_LOG(kLogInfo, "处理请求消息, 动作: %s, 来源: %s", request.action.c_str(),
               request.from.c_str());
    if (request.request_id.empty()) {
        ENGINE_LOG(kLogWarn, "收到的请求没有请求ID");
        return;
    }
    RequestHandler handler = lookup(requestHandlersMutex_, requestHandlers_, request.action);
    if (!handler) {
        ENGINE_LOG(kLogWarn, "未找到请求处理器, 动作: %s, 请求ID: %s", request.action.c_str(),
                   request.request_id.c_str());
        sendErrorResponse(request, kQANSocketErrorNoHandler, kNoHandlerError,
                          "发送未找到处理器响应: %s", "发送未找到处理器响应失败, 请求ID: %s");
        return;
    }
    processingQueue_.async([this, handler = std::move(handler), request] {
        try {
            handler(request, makeResponder(request));
        } catch (...) {
            const std::string error = describe(std::current_exception());
            ENGINE_LOG(kLogError, "请求处理器异常: %s, 动作: %s, 请求ID: %s", error.c_str(),
                       request.action.c_str(), request.request_id.c_str());
            sendErrorResponse(request, kQANSocketErrorHandlerFailed, error, "发送错误响应: %s",
                              "发送错误响应失败, 请求ID: %s");
        }
    });
}

void QANSocketEngine::handleResponse(const QANSocketMsgData& response) {
    ENGINE_LOG(kLogInfo, "处理响应消息, 动作: %s", response.action.c_str());
    if (response.request_id.empty()) {
        ENGINE_LOG(kLogWarn, "收到的响应没有请求ID");
        return;
    }
    ResponseCallback callback;
    {
        std::unique_lock lock(pendingMutex_);
        auto found = pendingRequests_.find(response.request_id);
        if (found == pendingRequests_.end()) {
            lock.unlock();
            ENGINE_LOG(kLogWarn, "未找到请求ID对应的请求: %s", response.request_id.c_str());
            return;
        }
        callback = std::move(found->second.callback);
        pendingRequests_.erase(found);
    }
    if (!callback) return;
    processingQueue_.async([callback = std::move(callback), response] {
        try {
            callback(response, response.error_code);
        } catch (...) {
            ENGINE_LOG(kLogError, "回调函数异常: %s", describe(std::current_exception()).c_str());
        }
    });
}

void QANSocketEngine::cleanupPendingRequestsWhenServiceRestart() {
    ENGINE_LOG(kLogInfo, "服务重启，清理待处理请求");
    std::vector<ResponseCallback> callbacks;
    {
        std::unique_lock lock(pendingMutex_);
        for (auto& [id, pending] : pendingRequests_)
            callbacks.push_back(std::move(pending.callback));
        pendingRequests_.clear();
    }
    if (callbacks.empty()) return;
    ENGINE_LOG(kLogInfo, "服务重启，%zu 个待处理回调发送服务异常响应", callbacks.size());
    QANSocketMsgData failure;
    failure.error_code = kQANSocketErrorServiceRestarted;
    failure.info = std::map<std::string, std::string>{{"error", kServiceRestartError}};
    processingQueue_.async([callbacks = std::move(callbacks), failure] {
        for (const auto& callback : callbacks) {
            if (!callback) continue;
            try {
                callback(failure, failure.error_code);
            } catch (...) {
                ENGINE_LOG(kLogError, "清理回调函数异常: %s",
                           describe(std::current_exception()).c_str());
            }
        }
    });
}
