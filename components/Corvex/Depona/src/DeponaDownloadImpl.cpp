#include "Depona/DeponaDownloadImpl.h"

#include <utility>

const std::shared_ptr<DeponaDownloadImpl>& DeponaDownloadImpl::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<DeponaDownloadImpl>(std::make_shared<DeponaDownloadImpl>());
    return *instance;
}

void DeponaDownloadImpl::setTransport(Transport transport) {
    std::lock_guard lock(mutex_);
    transport_ = std::move(transport);
}

void DeponaDownloadImpl::download(const std::string& taskId, const std::string& url,
                                  const std::string& destPath, Progress progress,
                                  Completion completion) {
    (void)taskId;
    Transport transport;
    {
        std::lock_guard lock(mutex_);
        transport = transport_;
    }
    if (!transport) {
        if (completion) {
            completion(false,
                       QANError{"DeponaDownloadImpl", -1, "no download endpoint configured"});
        }
        return;
    }
    transport(url, destPath, std::move(progress), std::move(completion));
}

bool DeponaDownloadImpl::cancelDownload(const std::string& taskId) {
    (void)taskId;
    return false;
}
