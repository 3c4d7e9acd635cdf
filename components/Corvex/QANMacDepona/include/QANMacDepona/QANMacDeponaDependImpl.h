#pragma once
// The implementations the resource service runs on in our programs: thirteen slots, each an
// object answering one of the service's roles, or none.
//
//   auto depends = QANMacDeponaDependImpl::dependsWithCustomDownloadImpl(hostDownloader);

#include <memory>

#include "Depona/DeponaDepends.h"

class QANMacDeponaDependImpl final : public DeponaDepends {
  public:
    // File, key-value, network, log and JSON model filled with the services' own
    // implementations, downloads with DeponaDownloadImpl; every other slot none.
    static std::shared_ptr<QANMacDeponaDependImpl> defaultDepends();
    // The default record with `downloadImpl` in its download slot (none: the default one).
    static std::shared_ptr<QANMacDeponaDependImpl> dependsWithCustomDownloadImpl(
        std::shared_ptr<DeponaDownloadProtocol> downloadImpl);

#define QAN_DEPONA_SLOT(Type, name, setter)                         \
    std::shared_ptr<Type> name() const override { return name##_; } \
    void setter(std::shared_ptr<Type> impl) { name##_ = std::move(impl); }
    QAN_DEPONA_SLOT(DeponaFileProtocol, fileImpl, setFileImpl)
    QAN_DEPONA_SLOT(TalonKVStorageFactoryProtocol, kvFactoryImpl, setKvFactoryImpl)
    QAN_DEPONA_SLOT(LoderoTalonNetworkProtocol, netImpl, setNetImpl)
    QAN_DEPONA_SLOT(DeponaDownloadProtocol, downloadImpl, setDownloadImpl)
    QAN_DEPONA_SLOT(DeponaThreadPoolProtocol, threadImpl, setThreadImpl)
    QAN_DEPONA_SLOT(TalonLogProtocol, logImpl, setLogImpl)
    QAN_DEPONA_SLOT(DeponaVersionControlProtocol, verControlImpl, setVerControlImpl)
    QAN_DEPONA_SLOT(DeponaDownloadStorageProtocol, downloadStorageImpl, setDownloadStorageImpl)
    QAN_DEPONA_SLOT(DeponaAutoUnzipProtocol, autoUnzipImpl, setAutoUnzipImpl)
    QAN_DEPONA_SLOT(TalonZirizProtocol, zirizImpl, setZirizImpl)
    QAN_DEPONA_SLOT(FerrantJsonModelProtocol, jsonModelImpl, setJsonModelImpl)
    QAN_DEPONA_SLOT(DeponaPresetProtocol, presetImpl, setPresetImpl)
    QAN_DEPONA_SLOT(DeponaRemoteLoadInterceptProtocol, remoteLoadInterceptImpl,
                    setRemoteLoadInterceptImpl)
#undef QAN_DEPONA_SLOT

  private:
    std::shared_ptr<DeponaFileProtocol> fileImpl_;
    std::shared_ptr<TalonKVStorageFactoryProtocol> kvFactoryImpl_;
    std::shared_ptr<LoderoTalonNetworkProtocol> netImpl_;
    std::shared_ptr<DeponaDownloadProtocol> downloadImpl_;
    std::shared_ptr<DeponaThreadPoolProtocol> threadImpl_;
    std::shared_ptr<TalonLogProtocol> logImpl_;
    std::shared_ptr<DeponaVersionControlProtocol> verControlImpl_;
    std::shared_ptr<DeponaDownloadStorageProtocol> downloadStorageImpl_;
    std::shared_ptr<DeponaAutoUnzipProtocol> autoUnzipImpl_;
    std::shared_ptr<TalonZirizProtocol> zirizImpl_;
    std::shared_ptr<FerrantJsonModelProtocol> jsonModelImpl_;
    std::shared_ptr<DeponaPresetProtocol> presetImpl_;
    std::shared_ptr<DeponaRemoteLoadInterceptProtocol> remoteLoadInterceptImpl_;
};
