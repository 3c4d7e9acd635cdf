// Plain HTTP requests: the body or query each kind of request asks for, answers as JSON or data,
// no statistics.

#include <utility>

#include "ClientErrors.h"
#include "FormEncoding.h"
#include "HttpLog.h"
#include "JsonResponse.h"
#include "JsonText.h"
#include "ListenerAdapter.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacHttpCore.h"

using qanmac_http::clientError;
using qanmac_http::ignoringRequest;
using qanmac_http::serializationError;

namespace {

// The wire body of a request, or the reason it cannot be built.
struct WireBody {
    std::optional<std::string> body;
    std::optional<std::string> query;
    std::optional<std::string> contentType;
    std::optional<QANError> error;
};

WireBody encodePlain(const QANMacHttpRequest& request,
                     const std::optional<nlohmann::json>& parameters) {
    WireBody wire;
    if (!parameters) {
        if (!request.isGet()) wire.body = std::string();
        return wire;
    }
    if (parameters->is_binary()) {
        const auto& bytes = parameters->get_binary();
        wire.body = std::string(bytes.begin(), bytes.end());
        return wire;
    }
    if (request.isGet() || request.responseType != QANMacHttpResponseTypeJson) {
        std::optional<std::string> form = qanmac_http::formEncode(*parameters);
        if (!form) {
            wire.error = serializationError("form parameters must be a dictionary");
        } else if (request.isGet()) {
            wire.query = std::move(form);
        } else {
            wire.body = std::move(form);
            wire.contentType = "application/x-www-form-urlencoded";
        }
        return wire;
    }
    wire.body = qanmac_http::compactJson(*parameters);
    if (!wire.body) {
        wire.error = serializationError("the parameters hold text that is not UTF-8");
    }
    wire.contentType = "application/json";
    return wire;
}

std::string withQuery(const std::string& url, const std::string& query) {
    if (query.empty()) return url;
    const auto fragment = url.find('#');
    std::string base = url.substr(0, fragment);
    base += (base.find('?') == std::string::npos ? "?" : "&") + query;
    return fragment == std::string::npos ? base : base + url.substr(fragment);
}

}  // namespace

void QANMacHttp::sendHttpRequest(const std::shared_ptr<QANMacHttpRequest>& request,
                                 HttpSuccess success, Failure failure) {
    auto listener = std::make_shared<IQANMacHttpListener>();
    listener->onRequestSucc = ignoringRequest<QANMacHttpRequest>(std::move(success));
    listener->onRequetFail = ignoringRequest<QANMacHttpRequest>(std::move(failure));
    sendHttpRequest(request, listener);
}

void QANMacHttp::sendHttpRequest(const std::shared_ptr<QANMacHttpRequest>& request,
                                 const std::shared_ptr<IQANMacHttpListener>& listener) {
    auto core = core_;
    auto failNow = [&core, &listener, &request](const QANError& error) {
        core->completions.add([error, listener, request] {
            if (listener && listener->onRequetFail) listener->onRequetFail(error, request);
        });
    };
    if (!request) {
        QANMACHTTP_LOG("[req:%ld]request serialization error: %s", 0L, "request is nil");
        failNow(clientError(QANMacHttpErrorRequestNil, "request is nil"));
        return;
    }
    const long id = static_cast<long>(request->requestId);
    request->startTimeStamp = static_cast<double>(getCurSystemTimeByMilliSec());
    const std::optional<nlohmann::json> parameters = request->toParameters(*this);
    QANMacHttpHeaders headers = request->toHeaders(*this);
    WireBody wire = encodePlain(*request, parameters);
    if (wire.error) {
        QANMACHTTP_LOG("[req:%ld]request serialization error: %s", id,
                       describe(*wire.error).c_str());
        failNow(*wire.error);
        return;
    }
    if (wire.contentType) headers.setIfAbsent("Content-Type", *wire.contentType);

    qanmac_http::CurlTransfer transfer;
    transfer.url = withQuery(request->toUrl(), wire.query.value_or(""));
    transfer.post = !request->isGet();
    transfer.body = transfer.post ? std::move(wire.body) : std::nullopt;
    if (transfer.post && !transfer.body) transfer.body = std::string();
    transfer.headers = std::move(headers);
    transfer.timeoutSeconds = core->timeoutFor(*request);
    transfer.maxBodyBytes = request->maxResponseBytes;
    transfer.taskIdentifier = core->session->nextTaskIdentifier();
    QANMACHTTP_LOG("[req:%ld]use %s, timeout:%.1f", id, transfer.post ? "POST" : "GET",
                   request->timeout);
    core->session->start(
        std::move(transfer), [core, listener, request](qanmac_http::CurlResult result) {
            core->completions.add([core, listener, request, result = std::move(result)]() mutable {
                core->finishPlain(std::move(result), listener, request);
            });
        });
}

void QANMacHttp::Core::finishPlain(qanmac_http::CurlResult result,
                                   const std::shared_ptr<IQANMacHttpListener>& listener,
                                   const std::shared_ptr<QANMacHttpRequest>& request) {
    const long id = static_cast<long>(request->requestId);
    std::optional<QANError> error = result.error;
    std::optional<nlohmann::json> object;
    const bool asData = request->responseType == QANMacHttpResponseTypeData;
    if (!error && asData) {
        const long status = result.task.httpStatus.value_or(0);
        if (status < 200 || status > 299) {
            error =
                QANError{QANMacHttpErrorDomainResponse, status,
                         "Request failed: unacceptable status (" + std::to_string(status) + ")"};
        }
    } else if (!error) {
        auto parsed = qanmac_http::parseJsonResponse(result.task.httpStatus, result.responseHeaders,
                                                     result.body);
        if (auto* bad = std::get_if<QANError>(&parsed)) {
            error = *bad;
        } else {
            object = std::move(std::get<qanmac_http::ParsedBody>(parsed).object);
        }
    }
    if (error) {
        if (listener && listener->onRequetFail) {
            QANMACHTTP_LOG("[req:%ld]onRequetFail, Error: %s", id, describe(*error).c_str());
            listener->onRequetFail(*error, request);
        } else {
            QANMACHTTP_LOG("[req:%ld]listener has no onRequetFail, Error: %s", id,
                           describe(*error).c_str());
        }
        return;
    }
    auto response = std::make_shared<QANMacHttpResponse>();
    response->responseHeaders = std::move(result.responseHeaders);
    if (object && (object->is_object() || object->is_array())) {
        response->isJson = true;
        response->responseJson = std::move(*object);
    } else {
        response->responseData = std::move(result.body);
    }
    const std::string shown = response->isJson
                                  ? qanmac_http::lenientJson(response->responseJson)
                                  : std::to_string(response->responseData.size()) + " bytes";
    if (listener && listener->onRequestSucc) {
        QANMACHTTP_LOG("[req:%ld]onRequestSucc, Response: %s", id, shown.c_str());
        listener->onRequestSucc(response, request);
    } else {
        QANMACHTTP_LOG("[req:%ld]listener has no onRequestSucc, Response: %s", id, shown.c_str());
    }
}
