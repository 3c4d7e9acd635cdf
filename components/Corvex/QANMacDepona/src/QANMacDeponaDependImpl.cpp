#include "QANMacDepona/QANMacDeponaDependImpl.h"

#include "Depona/DeponaDownloadImpl.h"
#include "Depona/DeponaFileImpl.h"
#include "Ferrant/FRNetworkImpl.h"
#include "Ferrant/FRTesselFactoryImpl.h"
#include "Ferrant/FerrantJsonModelImpl.h"
#include "QANMacDepona/QANMacDeponaLogImpl.h"

std::shared_ptr<QANMacDeponaDependImpl> QANMacDeponaDependImpl::defaultDepends() {
    return dependsWithCustomDownloadImpl(nullptr);
}

std::shared_ptr<QANMacDeponaDependImpl> QANMacDeponaDependImpl::dependsWithCustomDownloadImpl(
    std::shared_ptr<DeponaDownloadProtocol> downloadImpl) {
    auto depends = std::make_shared<QANMacDeponaDependImpl>();
    depends->setFileImpl(DeponaFileImpl::sharedInstance());
    depends->setKvFactoryImpl(FRTesselFactoryImpl::sharedInstance());
    depends->setNetImpl(FRNetworkImpl::sharedInstance());
    if (downloadImpl) {
        depends->setDownloadImpl(std::move(downloadImpl));
    } else {
        depends->setDownloadImpl(DeponaDownloadImpl::sharedInstance());
    }
    depends->setLogImpl(QANMacDeponaLogImpl::sharedInstance());
    depends->setJsonModelImpl(FerrantJsonModelImpl::sharedInstance());
    return depends;
}
