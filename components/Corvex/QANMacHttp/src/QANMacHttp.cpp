#include "QANMacHttp/QANMacHttp.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

#include "ClientErrors.h"
#include "HttpLog.h"
#include "JsonResponse.h"
#include "JsonText.h"
#include "ListenerAdapter.h"
#include "QANMacHttp/testing/HttpReset.h"
#include "QANMacHttpCore.h"
#include "qan/dispatch/main_loop.h"

namespace {

// Whether the shared client exists: a test reset leaves one never made alone, as making it
// logs, which needs the program's logger.
std::atomic<bool> sharedClientMade{false};

constexpr const char* kAccessTokenHeader = "Ual-Access-Access-Token";

long idOf(const std::shared_ptr<QANMacJsonCmdRequest>& request) {
    return request ? static_cast<long>(request->requestId) : 0L;
}

}  // namespace

QANMacHttp& QANMacHttp::sharedInstance() {
    static QANMacHttp instance(QANMacHttpEnvironment::system());
    static const bool made = [] { return sharedClientMade = true; }();
    (void)made;
    return instance;
}

QANMacHttp::Core::Core(QANMacHttpEnvironment environment, QANMacHttpSettings initial)
    : env(std::move(environment)),
      completions(completionQueue()),
      settings(std::make_shared<const QANMacHttpSettings>(std::move(initial))) {}

qan::dispatch::Queue& QANMacHttp::Core::completionQueue() const {
    return env.completionQueue ? *env.completionQueue : qan::dispatch::mainQueue();
}

double QANMacHttp::Core::timeoutFor(const QANMacHttpRequest& request) const {
    return request.timeout > 0 ? request.timeout : read(&Core::defaultTimeout);
}

QANMacHttp::QANMacHttp(QANMacHttpEnvironment environment, QANMacHttpSettings settings)
    : core_(std::make_shared<Core>(std::move(environment), std::move(settings))) {
    Core& core = *core_;
    if (core.env.intConfig) {
        const int64_t timeout = core.env.intConfig("QAN_MAC_HTTP_DEF_TIMEOUT", 30);
        // A time-out of zero or less would end every request at once; keep the default then.
        core.defaultTimeout = timeout > 0 ? static_cast<double>(timeout) : 30.0;
        core.successReportRatio = core.env.intConfig("QAN_MAC_JSON_CMD_REPORT_RATIO_SUCC", 10);
        core.failureReportRatio = core.env.intConfig("QAN_MAC_JSON_CMD_REPORT_RATIO_FAIL", 1);
    }
    QANMACHTTP_LOG("Init report ratio: success=%ld, failure=%ld",
                   static_cast<long>(core.successReportRatio),
                   static_cast<long>(core.failureReportRatio));
    (void)networkAuthToken();  // ready before the first command
    core.session = std::make_unique<qanmac_http::CurlSession>(
        [raw = core_.get()](const QANMacHttpTaskMetrics& metrics, uint64_t taskIdentifier) {
            raw->collectNetworkMetrics(metrics, taskIdentifier);
        });
}

QANMacHttp::~QANMacHttp() { core_->session.reset(); }

void QANMacHttp::sendQANJsonCmd(const std::shared_ptr<QANMacJsonCmdRequest>& request,
                                JsonCmdSuccess success, Failure failure) {
    auto listener = std::make_shared<IQANMacJsonCmdListener>();
    listener->onJsonCmdResponse =
        qanmac_http::ignoringRequest<QANMacJsonCmdRequest>(std::move(success));
    listener->onJsonCmdFail =
        qanmac_http::ignoringRequest<QANMacJsonCmdRequest>(std::move(failure));
    sendQANJsonCmd(request, listener);
}

void QANMacHttp::sendQANJsonCmd(const std::shared_ptr<QANMacJsonCmdRequest>& request,
                                const std::shared_ptr<IQANMacJsonCmdListener>& listener) {
    auto core = core_;
    // The command's lines reach the log thread together; always before its completion can
    // log on another thread.
    qanmac_http::LogBatch logBatch;
    auto refuse = [&core, &listener, &request, &logBatch](const QANError& error) {
        logBatch.flush();
        core->completions.add([core, error, listener, request] {
            core->fail(std::nullopt, error, listener, request);
        });
    };
    if (!request) {
        refuse(qanmac_http::clientError(QANMacHttpErrorRequestNil, "request is nil"));
        return;
    }
    request->startTimeStamp = static_cast<double>(getCurSystemTimeByMilliSec());
    if (request->domain.empty()) {
        request->domain = chooseHost(*request);
    }
    if (!request->isVersionSupported()) {
        refuse(qanmac_http::clientError(QANMacHttpErrorNotSupportVersion, "not support version"));
        return;
    }
    if (!request->api) {
        refuse(qanmac_http::clientError(QANMacHttpErrorNoApi, "request no api"));
        return;
    }
    if (request->isV2() && !request->scene) {
        refuse(qanmac_http::clientError(QANMacHttpErrorNoScene, "request no scene"));
        return;
    }

    const long id = idOf(request);
    const auto current = core->read(&Core::settings);
    std::string url = request->toUrlWithScheme(current->scheme);
    std::optional<QANError> bad;
    if (request->isV2() && request->bodyValue && !request->bodyValue->is_null() &&
        !request->bodyValue->is_object()) {
        bad =
            qanmac_http::serializationError("the body of a version-2 command must be a dictionary");
    }
    // The parameters are encoded once: that text is both what version 3 signs and the body.
    const nlohmann::json* parameters = request->parametersForSend(*this);
    std::optional<std::string> body;
    std::string lenientBody;  // signed when the body cannot be encoded; the send fails then
    if (parameters) {
        body = qanmac_http::compactJson(*parameters);
        if (!body) lenientBody = qanmac_http::lenientJson(*parameters);
    }
    QANMacHttpHeaders headers =
        request->toHeadersForParametersJson(*this, body ? *body : lenientBody);
    QANMACHTTP_LOG("[req:%ld]sendQANJsonCmd url:%s,headers:%s", id, url.c_str(),
                   headers.describe({kAccessTokenHeader}).c_str());
    const double timeout = core->timeoutFor(*request);
    QANMACHTTP_LOG("[req:%ld]JsonCmd timeout:%.1f", id, timeout);

    qanmac_http::CurlTransfer transfer;
    if (parameters && !bad && !body) {
        bad = qanmac_http::serializationError("the body holds text that is not UTF-8");
    }
    if (bad) {
        QANMACHTTP_LOG("[req:%ld]request serialization error: %s", id, describe(*bad).c_str());
        refuse(*bad);
        return;
    }
    transfer.body = std::move(body);
    transfer.post = parameters != nullptr;
    transfer.url = std::move(url);
    transfer.headers = std::move(headers);
    transfer.timeoutSeconds = timeout;
    transfer.taskIdentifier = core->session->nextTaskIdentifier();
    {
        std::lock_guard lock(core->requestMapMutex);
        core->requestMap[transfer.taskIdentifier] = request;
    }
    if (!core->completionQueue().isCurrent()) logBatch.flush();
    core->session->start(
        std::move(transfer), [core, listener, request](qanmac_http::CurlResult result) {
            core->completions.add([core, listener, request, result = std::move(result)]() mutable {
                if (result.error) {
                    core->fail(result.task, *result.error, listener, request);
                } else {
                    core->judge(std::move(result), listener, request);
                }
            });
        });
}

void QANMacHttp::Core::fail(const std::optional<QANMacHttpTaskInfo>& task, const QANError& error,
                            const std::shared_ptr<IQANMacJsonCmdListener>& listener,
                            const std::shared_ptr<QANMacJsonCmdRequest>& request) {
    const long id = idOf(request);
    if (listener && listener->onJsonCmdFail) {
        QANMACHTTP_LOG("[req:%ld]onJsonCmdFail, Error: %s", id, describe(error).c_str());
        listener->onJsonCmdFail(error, request);
    } else {
        QANMACHTTP_LOG("[req:%ld]listener has no onJsonCmdFail, Error: %s", id,
                       describe(error).c_str());
    }
    report(request, nullptr, error, task);
}

void QANMacHttp::Core::judge(qanmac_http::CurlResult result,
                             const std::shared_ptr<IQANMacJsonCmdListener>& listener,
                             const std::shared_ptr<QANMacJsonCmdRequest>& request) {
    const long id = idOf(request);
    auto parsed =
        qanmac_http::parseJsonResponse(result.task.httpStatus, result.responseHeaders, result.body);
    if (auto* error = std::get_if<QANError>(&parsed)) {
        fail(result.task, *error, listener, request);
        return;
    }
    auto response = std::make_shared<QANMacJsonCmdResponse>();
    if (result.task.httpStatus) {
        response->responseHeaders = std::move(result.responseHeaders);
    }
    QANMACHTTP_LOG("[req:%ld] JsonCmdSuccessResponse. rsp headers:%s", id,
                   response->responseHeaders.describe().c_str());
    std::optional<nlohmann::json>& object = std::get<qanmac_http::ParsedBody>(parsed).object;
    if (!object) {
        fail(
            result.task,
            QANError{QANMacHttpErrorDomainAcc, QANMacHttpErrorResponseNil, "responseObject is nil"},
            listener, request);
        return;
    }
    if (!object->is_object()) {
        fail(result.task,
             QANError{QANMacHttpErrorDomainAcc, QANMacHttpErrorResponseNotDictionary,
                      "responseObject is not NSDictionary"},
             listener, request);
        return;
    }
    response->responseObject = std::move(*object);
    if (auto ret = response->headerValueForKey("Vrpc-Func-Ret")) {
        const int64_t code = qanmac_http::leadingInteger(*ret);
        if (code != 0) {
            fail(result.task,
                 QANError{QANMacHttpErrorDomainAcc, code,
                          response->headerValueForKey("Vrpc-Error-Msg").value_or("")},
                 listener, request);
            return;
        }
    }
    if (listener && listener->onJsonCmdResponse) {
        QANMACHTTP_LOG("[req:%ld]onJsonCmdResponse", id);
        listener->onJsonCmdResponse(response, request);
    } else {
        QANMACHTTP_LOG("[req:%ld]listener has no onJsonCmdResponse", id);
    }
    report(request, response, std::nullopt, result.task);
}

std::optional<nlohmann::json> QANMacHttp::getCommonHeaders() const {
    const DictionaryBlock block = core_->read(&Core::commHeaderBlock);
    if (!block) return std::nullopt;
    try {
        return block();
    } catch (const std::exception& exception) {
        QANMACHTTP_LOG("common headers block exception: %s", exception.what());
    } catch (...) {
        QANMACHTTP_LOG("common headers block exception: %s", "unknown exception");
    }
    return std::nullopt;
}

uint64_t QANMacHttp::getCurJsonCmdEnvType() const {
    return core_->env.readEnvType ? static_cast<uint64_t>(core_->env.readEnvType()) : 0;
}

void QANMacHttp::setJsonCmdEnvType(uint64_t envType) {
    QANMACHTTP_LOG("setJsonCmdEnvType:%ld", static_cast<long>(envType));
    if (core_->env.writeEnvType) core_->env.writeEnvType(static_cast<int64_t>(envType));
}

int64_t QANMacHttp::getCurSystemTimeByMilliSec() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double QANMacHttp::defaultTimeout() const { return core_->read(&Core::defaultTimeout); }

void QANMacHttp::setDefaultTimeout(double seconds) { core_->write(&Core::defaultTimeout, seconds); }

int64_t QANMacHttp::successReportRatio() const { return core_->read(&Core::successReportRatio); }

void QANMacHttp::setSuccessReportRatio(int64_t ratio) {
    core_->write(&Core::successReportRatio, ratio);
}

int64_t QANMacHttp::failureReportRatio() const { return core_->read(&Core::failureReportRatio); }

void QANMacHttp::setFailureReportRatio(int64_t ratio) {
    core_->write(&Core::failureReportRatio, ratio);
}

QANMacHttpSettings QANMacHttp::settings() const { return *core_->read(&Core::settings); }

void QANMacHttp::setSettings(const QANMacHttpSettings& settings) {
    core_->write(&Core::settings, std::make_shared<const QANMacHttpSettings>(settings));
}

void QANMacHttp::setCommHeaderBlock(DictionaryBlock block) {
    core_->write(&Core::commHeaderBlock, std::move(block));
}

void QANMacHttp::setCustomReportParamsBlock(DictionaryBlock block) {
    core_->write(&Core::customReportParamsBlock, std::move(block));
}

std::string QANMacHttp::sentu36() const {
    return core_->env.sentu36 ? core_->env.sentu36() : std::string();
}

QANLoginInfo QANMacHttp::currentLogin() const {
    return core_->env.currentLogin ? core_->env.currentLogin() : QANLoginInfo{};
}

std::string QANMacHttp::networkAuthToken() const {
    return core_->read(&Core::settings)->networkAuthToken;
}

std::string QANMacHttp::chooseHost(const QANMacJsonCmdRequest& request) const {
    const auto current = core_->read(&Core::settings);
    if (request.forceReleaseEnv) return current->releaseHost;
    switch (getCurJsonCmdEnvType()) {
        case 0:
            return current->releaseHost;
        case 1:
            return current->testHost;
        case 2:
            return current->previewHost;
        default:
            return {};
    }
}

int64_t QANMacHttp::getReportRatio(bool success) const { return core_->reportRatio(success); }

bool QANMacHttp::isHitReport(int64_t ratio) const { return core_->isHit(ratio); }

void QANMacHttp::reportJsonCmdStat(const std::shared_ptr<QANMacJsonCmdRequest>& request,
                                   const std::shared_ptr<QANMacJsonCmdResponse>& response,
                                   const std::optional<QANError>& error,
                                   const std::optional<QANMacHttpTaskInfo>& task) {
    core_->report(request, response, error, task);
}

void QANMacHttp::collectNetworkMetrics(const QANMacHttpTaskMetrics& metrics,
                                       uint64_t taskIdentifier) {
    core_->collectNetworkMetrics(metrics, taskIdentifier);
}

void qanmac_http::testing::resetSharedHttp() {
    if (sharedClientMade) QANMacHttp::sharedInstance().setSettings({});
    waitForLogWrites();
}
