// The software-update framework's cycle: an update is installed only when its archive carries
// a valid Ed25519 signature of the configured key.
#include <atomic>
#include <filesystem>
#include <unistd.h>

#include "qan/paths/paths.h"
#include "upgrade/LoderoUpgrader.h"
#include "upgrade/SUAppcast.h"
#include "upgrade/SUFeedClient.h"
#include "upgrade/SUUpdateSignature.h"

namespace fs = std::filesystem;

namespace {

std::string downloadPath() {
    static std::atomic<unsigned> sequence{0};
    return (qan::paths::tmp() /
            (std::string(LoderoUpgrader::kDownloadMarker) + "_" + std::to_string(getpid()) + "_" +
             std::to_string(sequence++) + ".zip"))
        .string();
}

}  // namespace

void LoderoUpgrader::finishCycle(SUUpdateCheck kind, const std::optional<QANError>& error) {
    if (auto delegate = delegate_.lock()) {
        delegate->didFinishUpdateCycleForUpdateCheck(*this, kind, error);
    }
}

void LoderoUpgrader::abortCycle(SUUpdateCheck kind, const QANError& error) {
    log(Level::Error, "update refused: " + error.message);
    if (auto delegate = delegate_.lock()) delegate->didAbortWithError(*this, error);
    std::shared_ptr<const LoderoUpgradeConfiguration> config;
    {
        std::lock_guard lock(mutex_);
        config = configuration_;
    }
    if (config && config->userDriver) config->userDriver->showUpdaterError(error, [] {});
    finishCycle(kind, error);
}

void LoderoUpgrader::runUpdateCycle(SUUpdateCheck kind) {
    std::shared_ptr<const LoderoUpgradeConfiguration> config;
    {
        std::lock_guard lock(mutex_);
        config = configuration_;
    }
    if (!config) return;
    QANError error;
    if (auto delegate = delegate_.lock()) {
        const auto may = delegate->mayPerformUpdateCheck(*this, kind, &error);
        if (may && !*may) return finishCycle(kind, error ? std::optional(error) : std::nullopt);
    }
    const auto model = getConfigModelWithError(&error);
    if (!model || !model->apkBasicInfo || model->apkBasicInfo->plistUrl.empty()) {
        return abortCycle(kind,
                          {kErrorDomain, 6301, "no feed address in the update configuration"});
    }
    const auto feed = SUFeedClient::fetch(model->apkBasicInfo->plistUrl, &error);
    if (!feed) return abortCycle(kind, error);
    const auto items = SUAppcast::parse(*feed, &error);
    if (!items) return abortCycle(kind, error);
    const auto found = SUAppcast::newestNewerThan(*items, config->appVersion);
    if (!found) {
        if (config->userDriver) {
            config->userDriver->showUpdateNotFound(
                {kErrorDomain, 6302, "no update newer than " + config->appVersion}, [] {});
        }
        return finishCycle(kind, std::nullopt);
    }
    if (auto delegate = delegate_.lock()) delegate->didFindValidUpdate(*this, *found);
    if (!config->userDriver) {
        log(Level::Warn, "no user driver: update " + found->versionString + " left alone");
        return finishCycle(kind, std::nullopt);
    }
    std::weak_ptr<LoderoUpgrader> weak = weak_from_this();
    if (kind == 1 && config->automaticallyDownloadsUpdates) {
        // Downloaded ahead of the driver's choice, which then only decides about installing.
        auto archive = downloadVerified(*found, kind);
        if (!archive) return;
        config->userDriver->showUpdateFound(
            *found, 1, [weak, item = *found, kind, archive](SUUserUpdateChoice c) {
                auto self = weak.lock();
                if (!self) return;
                if (c != 1) return self->finishCycle(kind, std::nullopt);
                self->install(item, kind, *archive);
            });
        return;
    }
    config->userDriver->showUpdateFound(*found, 0,
                                        [weak, item = *found, kind](SUUserUpdateChoice c) {
                                            if (auto self = weak.lock())
                                                self->downloadAndInstall(item, kind, c);
                                        });
}

void LoderoUpgrader::downloadAndInstall(const SUAppcastItem& item, SUUpdateCheck kind,
                                        SUUserUpdateChoice choice) {
    if (choice != 1) return finishCycle(kind, std::nullopt);
    if (const auto archive = downloadVerified(item, kind)) install(item, kind, *archive);
}

std::shared_ptr<const std::string> LoderoUpgrader::downloadVerified(const SUAppcastItem& item,
                                                                    SUUpdateCheck kind) {
    std::shared_ptr<const LoderoUpgradeConfiguration> config;
    {
        std::lock_guard lock(mutex_);
        config = configuration_;
    }
    auto delegate = delegate_.lock();
    SUDownloadRequest request{item.fileURL, {}};
    if (delegate) delegate->willDownloadUpdate(*this, item, request);
    auto archive = std::shared_ptr<const std::string>(new std::string(downloadPath()),
                                                      [](const std::string* path) {
                                                          std::error_code ec;
                                                          fs::remove(*path, ec);
                                                          delete path;
                                                      });
    QANError error;
    if (!SUFeedClient::download(request, *archive, &error)) {
        if (delegate) delegate->failedToDownloadUpdate(*this, item, error);
        finishCycle(kind, error);
        return nullptr;
    }
    if (!SUUpdateSignature::verifyFile(*archive, item.edSignature, config->edPublicKey, &error)) {
        abortCycle(kind, error);
        return nullptr;
    }
    if (delegate) delegate->didDownloadUpdate(*this, item);
    return archive;
}

void LoderoUpgrader::install(const SUAppcastItem& item, SUUpdateCheck kind,
                             const std::string& archive) {
    LUUpdateInstaller installer;
    {
        std::lock_guard lock(mutex_);
        installer = installer_;
    }
    auto delegate = delegate_.lock();
    if (delegate) delegate->willInstallUpdate(*this, item);
    QANError error;
    const bool installed =
        installer ? installer(archive, item, &error) : installBundle(archive, item, &error);
    if (!installed) return abortCycle(kind, error);
    log(Level::Info, "installed update " + item.versionString);
    relaunchAfter(item);
    finishCycle(kind, std::nullopt);
}
