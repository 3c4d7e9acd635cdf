#pragma once
// The configuration service's HTTP implementation, one per process. It sends through the
// transport the host installs (its HTTP client); until one is installed every request fails
// with "no endpoint configured", so nothing is ever reported as sent that was not.
//
//   FRNetworkImpl::sharedInstance()->setTransport(
//       [client](const std::string& path, const std::string& body, auto completion) {
//           client->post(path, body, std::move(completion));
//       });

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Ferrant/LoderoTalonNetworkProtocol.h"

inline constexpr const char* FRNetworkErrorDomain = "FRNetworkImpl";
inline constexpr int64_t FRNetworkErrorNoEndpoint = -1;

class FRNetworkImpl final : public LoderoTalonNetworkProtocol {
  public:
    using Transport = std::function<void(const std::string& path, const std::string& body,
                                         LoderoTalonNetworkCompletion completion)>;

    static const std::shared_ptr<FRNetworkImpl>& sharedInstance();

    // An empty transport removes the current one.
    void setTransport(Transport transport);
    void postJson(const std::string& path, const std::string& body,
                  LoderoTalonNetworkCompletion completion) override;

  private:
    std::mutex mutex_;
    Transport transport_;
};
