#include "BackendSettings/BackendClients.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "BackendLog.h"
#include "Ferrant/FRNetworkImpl.h"
#include "QANLongLink/QANLongLink.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacHttp/QANMacJsonRequest.h"
#include "QANMacLog/QANMacLog.h"

namespace corvex::backend {

namespace {

constexpr const char* kEndpointErrorDomain = "BackendSettings";
constexpr int64_t kEndpointBadRequest = -1;

bool namesHost(const QANMacHttpSettings& settings) {
    return !settings.releaseHost.empty() || !settings.testHost.empty() ||
           !settings.previewHost.empty();
}

void fail(const LoderoTalonNetworkCompletion& completion, const std::string& message) {
    if (completion)
        completion(std::nullopt, QANError{kEndpointErrorDomain, kEndpointBadRequest, message});
}

}  // namespace

std::optional<QANMacHttpSettings> fillHttpSettings(const std::optional<QANMacHttpSettings>& given,
                                                   const std::optional<BackendSettings>& backend) {
    if (!backend) return given;
    QANMacHttpSettings settings = given.value_or(QANMacHttpSettings{});
    if (!namesHost(settings) && !backend->host.empty()) {
        settings.scheme = backend->scheme;
        settings.releaseHost = settings.testHost = settings.previewHost = backend->host;
    }
    if (settings.networkAuthToken.empty()) settings.networkAuthToken = backend->authToken;
    if (!given && !namesHost(settings) && settings.networkAuthToken.empty()) return std::nullopt;
    return settings;
}

std::optional<QANLongLinkSettings> fillLongLinkSettings(
    const std::optional<QANLongLinkSettings>& given,
    const std::optional<BackendSettings>& backend) {
    if (given && (!given->releaseHost.empty() || !given->testHost.empty())) return given;
    if (!backend || backend->longLinkHost.empty()) return given;
    QANLongLinkSettings settings = given.value_or(QANLongLinkSettings{});
    settings.secure = backend->secure();
    settings.releaseHost = settings.testHost = backend->longLinkHost;
    return settings;
}

bool installRemoteConfigEndpoint(const std::optional<BackendSettings>& backend,
                                 std::function<QANMacHttp&()> http) {
    if (!backend || backend->configHost.empty()) {
        if (backend) {
            logOnce(QANMacLogLevelWarn,
                    "backend.json sets no configHost: remote configuration has no endpoint");
        }
        return false;
    }
    const std::string base = backend->scheme + "://" + backend->configHost;
    FRNetworkImpl::sharedInstance()->setTransport(
        [base, http = std::move(http)](const std::string& path, const std::string& body,
                                       LoderoTalonNetworkCompletion completion) {
            // A path, never a whole address: requests only ever reach the configured host.
            if (path.empty() || path.front() != '/') {
                return fail(completion, "not a path on the configuration host: " + path);
            }
            nlohmann::json params = nlohmann::json::parse(body, nullptr, false);
            if (params.is_discarded()) return fail(completion, "request body is not JSON");
            auto request = std::make_shared<QANMacJsonRequest>(std::move(params), base + path,
                                                               nlohmann::json::object());
            http().sendHttpRequest(
                request,
                [completion](const std::shared_ptr<QANMacHttpResponse>& response) {
                    if (!completion) return;
                    completion(
                        response->isJson ? response->responseJson.dump() : response->responseData,
                        QANError{});
                },
                [completion](const QANError& error) {
                    if (completion) completion(std::nullopt, error);
                });
        });
    return true;
}

bool useBackendForSharedLongLink() {
    const auto backend = loadBackendSettings();
    if (!backend) return false;
    QANMacHttp& http = QANMacHttp::sharedInstance();
    if (auto settings = fillHttpSettings(http.settings(), backend)) http.setSettings(*settings);
    QANLongLink& link = QANLongLink::sharedInstance();
    const auto settings = fillLongLinkSettings(link.settings(), backend);
    if (!settings) {
        logOnce(QANMacLogLevelWarn, "backend.json sets no longLinkHost: the long link has no host");
        return false;
    }
    link.setSettings(*settings);
    return true;
}

}  // namespace corvex::backend
