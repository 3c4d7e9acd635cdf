#pragma once
// The HTTP implementation the SDK sends through, the description of one request, and the
// mediator that calls the host's implementation.
//
//   ferrant::FRNetworkMediator net(host->httpImpl());
//   net.sendRequest(request, [](std::optional<std::string> body, int64_t status,
//                               const QANError& error) { ... });
//
// The implementation judges nothing: transport failures come back as an error with status 0;
// HTTP statuses come back as they are, without an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qan/error/qan_error.h"

namespace ferrant {

// Every property is optional: an implementation reads a default for the ones a request leaves
// out (method "POST", 15 seconds, cache policy 1).
class LoderoTalonHttpRequestProtocol {
  public:
    virtual ~LoderoTalonHttpRequestProtocol() = default;
    virtual std::optional<std::string> requestUrl() const { return std::nullopt; }
    virtual std::optional<std::string> requestMethod() const { return std::nullopt; }
    virtual std::optional<double> timeout() const { return std::nullopt; }
    virtual std::optional<uint64_t> requestCachePolicy() const { return std::nullopt; }
    // A map of query parameters (see FRQueryString.h).
    virtual std::optional<nlohmann::json> parameters() const { return std::nullopt; }
    virtual std::optional<std::string> httpBody() const { return std::nullopt; }
    // A map of header name to value text.
    virtual std::optional<nlohmann::json> headerFields() const { return std::nullopt; }
};

using FRNetworkCompletion =
    std::function<void(std::optional<std::string> body, int64_t status, const QANError& error)>;

class LoderoTalonNetworkProtocol {
  public:
    virtual ~LoderoTalonNetworkProtocol() = default;
    // The completion runs once, on a thread of the implementation's choosing.
    virtual void sendRequest(std::shared_ptr<const LoderoTalonHttpRequestProtocol> request,
                             FRNetworkCompletion completion) = 0;
};

class FRNetworkMediator {
  public:
    explicit FRNetworkMediator(std::shared_ptr<LoderoTalonNetworkProtocol> impl)
        : netImpl_(std::move(impl)) {}

    // Without an implementation nothing is sent and the completion never runs.
    void sendRequest(std::shared_ptr<const LoderoTalonHttpRequestProtocol> request,
                     FRNetworkCompletion completion) const {
        if (netImpl_) netImpl_->sendRequest(std::move(request), std::move(completion));
    }
    const std::shared_ptr<LoderoTalonNetworkProtocol>& netImpl() const { return netImpl_; }

  private:
    std::shared_ptr<LoderoTalonNetworkProtocol> netImpl_;
};

}  // namespace ferrant
