#include <filesystem>

#include "GHOS_Diagnose/GHLogSDK.h"

namespace {

constexpr char kTag[] = "GHDiagnose";
constexpr TalonLogLevel kLevelError = 4;

void logError(const std::shared_ptr<GHLogSDKConfig>& config, const std::string& message) {
    if (!config || !config->depends() || !config->depends()->logImp) return;
    config->depends()->logImp->log(kLevelError, kTag, __FILE__, __func__, __LINE__, "%s",
                                   message.c_str());
}

void finish(const GHLogUploadCompletion& completion, bool success, const std::string& message) {
    if (completion) completion(success, message);
}

}  // namespace

GHLogSDK& GHLogSDK::sharedInstance() {
    static GHLogSDK sdk;
    return sdk;
}

bool GHLogSDK::startWithConfig(std::shared_ptr<GHLogSDKConfig> config) {
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
    return true;
}

std::shared_ptr<GHLogSDKConfig> GHLogSDK::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

void GHLogSDK::setUploadTransport(GHLogUploadTransport transport) {
    std::lock_guard lock(mutex_);
    transport_ = std::move(transport);
}

void GHLogSDK::uploadFiles(const std::vector<std::string>& paths, const std::string& tag,
                           const std::string& summary,
                           const std::optional<std::map<std::string, std::string>>& extendInfo,
                           GHLogUploadCompletion completion) {
    std::shared_ptr<GHLogSDKConfig> config;
    GHLogUploadTransport transport;
    {
        std::lock_guard lock(mutex_);
        config = config_;
        transport = transport_;
    }
    if (paths.empty()) {
        logError(config, "[AutoUpload] files empty");
        return finish(completion, false, kEmptyFilesMessage);
    }
    if (!config) return finish(completion, false, kNotStartedMessage);
    if (!transport) {
        logError(config, std::string("[Upload] ") + kNoEndpointMessage);
        return finish(completion, false, kNoEndpointMessage);
    }

    auto packer = config->depends() ? config->depends()->filePackerImp : nullptr;
    if (!packer) packer = std::make_shared<GHLogFilePackerImp>();
    std::string packError;
    auto archive = packer->packFiles(paths, &packError);
    if (!archive) {
        logError(config, "[Upload] pack failed: " + packError);
        return finish(completion, false, "pack failed: " + packError);
    }

    GHLogUploadRequest request;
    request.archivePath = *archive;
    request.files = paths;
    request.tag = tag;
    request.summary = summary;
    request.extendInfo = extendInfo;
    request.appId = config->appId();
    request.appKey = config->appKey();
    if (auto source = config->dataSource()) request.guid = source->guidForGHLog();

    const std::string archivePath = *archive;
    transport(request, [archivePath, completion](bool success, const std::string& errMsg) {
        std::error_code ec;
        std::filesystem::remove(archivePath, ec);
        finish(completion, success, errMsg);
    });
}
