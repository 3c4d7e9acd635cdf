#pragma once
// The service's default downloader, one per process. It downloads through the transport the
// host installs (its HTTP client); until one is installed every download fails with
// "no download endpoint configured".

#include <functional>
#include <memory>
#include <mutex>

#include "Depona/DeponaProtocols.h"

class DeponaDownloadImpl final : public DeponaDownloadProtocol {
  public:
    using Transport = std::function<void(const std::string& url, const std::string& destPath,
                                         Progress progress, Completion completion)>;

    static const std::shared_ptr<DeponaDownloadImpl>& sharedInstance();

    // An empty transport removes the current one.
    void setTransport(Transport transport);
    void download(const std::string& taskId, const std::string& url, const std::string& destPath,
                  Progress progress, Completion completion) override;
    // Transfers through the transport cannot be cancelled from here.
    bool cancelDownload(const std::string& taskId) override;

  private:
    std::mutex mutex_;
    Transport transport_;
};
