#pragma once
// The implementations a host hands to a remote configuration instance.
//
//   auto depends = std::make_shared<ferrant::FerrantDepends>();
//   depends->httpImpl = ferrant::FRNetworkImpl::sharedInstance();
//   depends->kvImpl = ferrant::FRTesselFactoryImpl::sharedInstance();
//   depends->logImpl = ferrant::FRLoggerImpl::sharedInstance();
//   depends->jsonModelImpl = FerrantJsonModelImpl::sharedInstance();
//
// Filled by the host before it builds settings from it.

#include <memory>

#include "Ferrant/FerrantJsonModelProtocol.h"
#include "Ferrant/core/FRKVStorageProtocols.h"
#include "Ferrant/core/FRLogProtocols.h"
#include "Ferrant/core/FRNetworkProtocols.h"

namespace ferrant {

struct FerrantDepends {
    std::shared_ptr<LoderoTalonNetworkProtocol> httpImpl;
    std::shared_ptr<TalonKVStorageFactoryProtocol> kvImpl;
    std::shared_ptr<TalonLogProtocol> logImpl;
    std::shared_ptr<FerrantJsonModelProtocol> jsonModelImpl;
};

}  // namespace ferrant
