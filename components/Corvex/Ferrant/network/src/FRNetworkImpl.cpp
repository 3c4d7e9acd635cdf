#include "FerrantNetwork/FRNetworkImpl.h"

#include <string>
#include <utility>

#include "Ferrant/core/FRQueryString.h"
#include "QANMacHttp/QANMacHttp.h"

namespace ferrant {

namespace {

constexpr double kDefaultTimeout = 15;

// One request as the HTTP client sends it: the body unchanged, only the caller's headers.
class FRPlainRequest final : public QANMacHttpRequest {
  public:
    std::optional<std::string> body;

    std::optional<nlohmann::json> toParameters(QANMacHttp& /*client*/) override {
        if (!body) return std::nullopt;
        return nlohmann::json::binary(
            nlohmann::json::binary_t::container_type(body->begin(), body->end()));
    }
};

bool isHttpStatus(const QANError& error) {
    return error.domain == QANMacHttpErrorDomainResponse && error.code >= 100 && error.code <= 599;
}

}  // namespace

const std::shared_ptr<FRNetworkImpl>& FRNetworkImpl::sharedInstance() {
    static const auto* instance = new std::shared_ptr<FRNetworkImpl>(
        std::make_shared<FRNetworkImpl>(QANMacHttp::sharedInstance()));
    return *instance;
}

void FRNetworkImpl::sendRequest(std::shared_ptr<const LoderoTalonHttpRequestProtocol> request,
                                FRNetworkCompletion completion) {
    const std::string url = request ? request->requestUrl().value_or("") : "";
    if (url.empty()) {
        if (completion) completion(std::nullopt, 0, QANError{kFRNetworkImplDomain, 0, ""});
        return;
    }
    auto plain = std::make_shared<FRPlainRequest>();
    plain->url = frURLWithParameters(url, request->parameters().value_or(nullptr));
    plain->method = request->requestMethod().value_or("POST") == "GET" ? QANMacHttpMethodGet
                                                                       : QANMacHttpMethodPost;
    plain->timeout = request->timeout().value_or(kDefaultTimeout);
    plain->responseType = QANMacHttpResponseTypeData;
    plain->maxResponseBytes = kFRNetworkMaxAnswerBytes;
    plain->headers = request->headerFields().value_or(nlohmann::json::object());
    plain->body = request->httpBody();
    // The client keeps no cache, so every cache policy reloads.

    auto shared = std::make_shared<FRNetworkCompletion>(std::move(completion));
    client_.sendHttpRequest(
        plain,
        [shared](const std::shared_ptr<QANMacHttpResponse>& response) {
            if (*shared) (*shared)(response->responseData, 200, QANError{});
        },
        [shared](const QANError& error) {
            if (!*shared) return;
            if (isHttpStatus(error)) {
                (*shared)(std::nullopt, error.code, QANError{});
            } else {
                (*shared)(std::nullopt, 0, error);
            }
        });
}

}  // namespace ferrant
