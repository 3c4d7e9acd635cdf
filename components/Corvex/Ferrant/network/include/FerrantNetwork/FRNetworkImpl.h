#pragma once
// The SDK's default HTTP implementation, over the bundle's HTTP client (plain requests). It
// lives apart from the SDK library because the HTTP client itself reads remote configuration.
//
//   depends->setHttpImpl(ferrant::FRNetworkImpl::sharedInstance());
//
// Parameters are appended to the URL as a query; the body goes out unchanged; headers as the
// request gives them. The completion runs on the client's completion queue with the body and
// 200 for an answer in 200 to 299, with the status alone (no body, no error) for any other
// status, and with status 0 and the client's error for a transport failure. Answers over 32 MiB
// end as a transport failure rather than filling memory.

#include <memory>

#include "Ferrant/core/FRNetworkProtocols.h"

class QANMacHttp;

namespace ferrant {

inline constexpr const char* kFRNetworkImplDomain = "FRNetworkImplDomain";
inline constexpr size_t kFRNetworkMaxAnswerBytes = 32u << 20;

class FRNetworkImpl final : public LoderoTalonNetworkProtocol {
  public:
    // Over QANMacHttp::sharedInstance().
    static const std::shared_ptr<FRNetworkImpl>& sharedInstance();

    // `client` must outlive the implementation.
    explicit FRNetworkImpl(QANMacHttp& client) : client_(client) {}

    void sendRequest(std::shared_ptr<const LoderoTalonHttpRequestProtocol> request,
                     FRNetworkCompletion completion) override;

  private:
    QANMacHttp& client_;
};

}  // namespace ferrant
