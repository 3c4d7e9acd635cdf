#pragma once
// The implementations a host hands to the configuration service. Created empty, then filled.
//
//   auto depends = std::make_shared<FerrantDepends>();
//   depends->setHttpImpl(FRNetworkImpl::sharedInstance());
//   depends->setKvImpl(FRTesselFactoryImpl::sharedInstance());

#include <memory>

#include "Ferrant/FerrantJsonModelProtocol.h"
#include "Ferrant/LoderoTalonNetworkProtocol.h"
#include "Ferrant/TalonKVStorageFactoryProtocol.h"
#include "Ferrant/TalonLogProtocol.h"

class FerrantDepends {
  public:
    void setHttpImpl(std::shared_ptr<LoderoTalonNetworkProtocol> impl) {
        httpImpl_ = std::move(impl);
    }
    void setLogImpl(std::shared_ptr<TalonLogProtocol> impl) { logImpl_ = std::move(impl); }
    void setKvImpl(std::shared_ptr<TalonKVStorageFactoryProtocol> impl) {
        kvImpl_ = std::move(impl);
    }
    void setJsonModelImpl(std::shared_ptr<FerrantJsonModelProtocol> impl) {
        jsonModelImpl_ = std::move(impl);
    }

    const std::shared_ptr<LoderoTalonNetworkProtocol>& httpImpl() const { return httpImpl_; }
    const std::shared_ptr<TalonLogProtocol>& logImpl() const { return logImpl_; }
    const std::shared_ptr<TalonKVStorageFactoryProtocol>& kvImpl() const { return kvImpl_; }
    const std::shared_ptr<FerrantJsonModelProtocol>& jsonModelImpl() const {
        return jsonModelImpl_;
    }

  private:
    std::shared_ptr<LoderoTalonNetworkProtocol> httpImpl_;
    std::shared_ptr<TalonLogProtocol> logImpl_;
    std::shared_ptr<TalonKVStorageFactoryProtocol> kvImpl_;
    std::shared_ptr<FerrantJsonModelProtocol> jsonModelImpl_;
};
