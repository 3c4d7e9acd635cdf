#pragma once
// The record of host implementations the resource service runs on; each slot may be none.

#include <memory>

#include "Depona/DeponaProtocols.h"
#include "Ferrant/FerrantJsonModelProtocol.h"
#include "Ferrant/LoderoTalonNetworkProtocol.h"
#include "Ferrant/TalonKVStorageFactoryProtocol.h"
#include "Ferrant/TalonLogProtocol.h"
#include "Ferrant/TalonZirizProtocol.h"

class DeponaDepends {
  public:
    virtual ~DeponaDepends() = default;
    virtual std::shared_ptr<DeponaFileProtocol> fileImpl() const = 0;
    virtual std::shared_ptr<TalonKVStorageFactoryProtocol> kvFactoryImpl() const = 0;
    virtual std::shared_ptr<LoderoTalonNetworkProtocol> netImpl() const = 0;
    virtual std::shared_ptr<DeponaDownloadProtocol> downloadImpl() const = 0;
    virtual std::shared_ptr<DeponaThreadPoolProtocol> threadImpl() const = 0;
    virtual std::shared_ptr<TalonLogProtocol> logImpl() const = 0;
    virtual std::shared_ptr<DeponaVersionControlProtocol> verControlImpl() const = 0;
    virtual std::shared_ptr<DeponaDownloadStorageProtocol> downloadStorageImpl() const = 0;
    virtual std::shared_ptr<DeponaAutoUnzipProtocol> autoUnzipImpl() const = 0;
    virtual std::shared_ptr<TalonZirizProtocol> zirizImpl() const = 0;
    virtual std::shared_ptr<FerrantJsonModelProtocol> jsonModelImpl() const = 0;
    virtual std::shared_ptr<DeponaPresetProtocol> presetImpl() const = 0;
    virtual std::shared_ptr<DeponaRemoteLoadInterceptProtocol> remoteLoadInterceptImpl() const = 0;
};
