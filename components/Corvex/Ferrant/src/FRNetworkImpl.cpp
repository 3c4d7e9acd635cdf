#include "Ferrant/FRNetworkImpl.h"

#include <utility>

const std::shared_ptr<FRNetworkImpl>& FRNetworkImpl::sharedInstance() {
    static const auto* instance = new std::shared_ptr<FRNetworkImpl>(new FRNetworkImpl);
    return *instance;
}

void FRNetworkImpl::setTransport(Transport transport) {
    std::lock_guard lock(mutex_);
    transport_ = std::move(transport);
}

void FRNetworkImpl::postJson(const std::string& path, const std::string& body,
                             LoderoTalonNetworkCompletion completion) {
    Transport transport;
    {
        std::lock_guard lock(mutex_);
        transport = transport_;
    }
    if (!transport) {
        if (completion) {
            completion(std::nullopt, QANError{FRNetworkErrorDomain, FRNetworkErrorNoEndpoint,
                                              "no endpoint configured"});
        }
        return;
    }
    transport(path, body, std::move(completion));
}
