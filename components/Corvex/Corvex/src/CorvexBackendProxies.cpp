#include "CorvexBackendProxies.h"

#include <functional>
#include <utility>

#include "Corvex/Corvex.h"
#include "QANMacHttp/QANMacHttp.h"

namespace corvex {

namespace {

using ResponseHandler = std::function<void(const std::shared_ptr<QANMacJsonCmdResponse>&)>;
using FailureHandler = std::function<void(const QANError&)>;

void send(const std::weak_ptr<Corvex>& facade, const std::shared_ptr<QANMacJsonCmdRequest>& request,
          ResponseHandler onResponse, FailureHandler failure) {
    auto self = facade.lock();
    if (!self) {
        if (failure)
            failure({CorvexProxyErrorDomain, CorvexErrorFacadeReleased, kFacadeReleasedMessage});
        return;
    }
    self->httpService().sendQANJsonCmd(request, std::move(onResponse),
                                       [failure = std::move(failure)](const QANError& error) {
                                           if (failure) failure(error);
                                       });
}

}  // namespace

QANMacSentu::TokenExchangeProxy makeTokenExchangeProxy(std::weak_ptr<Corvex> facade) {
    return [facade = std::move(facade)](const nlohmann::json& body,
                                        QANMacSentu::TokenExchangeSuccess success,
                                        QANMacSentu::TokenExchangeFailure failure) {
        auto request = QANMacJsonCmdRequest::initV3WithApi(kTokenExchangeApi, body);
        request->timeout = kTokenExchangeTimeout;
        send(
            facade, request,
            [success = std::move(success)](const std::shared_ptr<QANMacJsonCmdResponse>& rsp) {
                if (!success) return;
                const bool hasObject = rsp && rsp->responseObject.is_object();
                success(hasObject ? rsp->responseObject : nlohmann::json::object());
            },
            std::move(failure));
    };
}

QANMacLoginJsonCmdProxy makeLoginJsonCmdProxy(std::weak_ptr<Corvex> facade) {
    return [facade = std::move(facade)](const std::string& cmd, const nlohmann::json& body,
                                        QANMacLoginJsonSuccess success,
                                        QANMacLoginJsonFailure failure) {
        auto request = QANMacJsonCmdRequest::initV3WithApi(cmd, body);
        request->setForceReleaseEnv(true);
        send(
            facade, request,
            [success = std::move(success)](const std::shared_ptr<QANMacJsonCmdResponse>& rsp) {
                if (!success) return;
                if (rsp && !rsp->responseObject.is_null()) {
                    success(rsp->responseObject);
                } else {
                    success(std::nullopt);
                }
            },
            std::move(failure));
    };
}

}  // namespace corvex
