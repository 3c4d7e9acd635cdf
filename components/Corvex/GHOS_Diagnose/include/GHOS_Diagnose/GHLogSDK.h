#pragma once
// The upload side of log diagnosis: packs log files and hands them to the upload endpoint.
//
//   GHLogSDK::sharedInstance().startWithConfig(config);
//   GHLogSDK::sharedInstance().setUploadTransport(httpUpload);   // the endpoint
//   GHLogSDK::sharedInstance().uploadFiles(files, "user_report", "slow start", std::nullopt,
//       [](bool ok, const std::string& errMsg) { ... });
//
// Without a transport every upload is refused with kNoEndpointMessage; nothing is packed.
// The completion runs on the caller's thread for refusals, else where the transport calls back.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "GHOS_Diagnose/GHLogSDKConfig.h"

struct GHLogUploadRequest {
    std::string archivePath;         // the packed files; deleted once the upload completes
    std::vector<std::string> files;  // what was packed, in order
    std::string tag;
    std::string summary;
    std::optional<std::map<std::string, std::string>> extendInfo;
    std::string appId;
    std::string appKey;
    std::string guid;
};

using GHLogUploadCompletion = std::function<void(bool success, const std::string& errMsg)>;
using GHLogUploadTransport =
    std::function<void(const GHLogUploadRequest& request, GHLogUploadCompletion completion)>;

class GHLogSDK {
  public:
    static constexpr char kEmptyFilesMessage[] = "empty files!";
    static constexpr char kNotStartedMessage[] = "GHLogSDK not started";
    static constexpr char kNoEndpointMessage[] = "no log upload endpoint configured";

    static GHLogSDK& sharedInstance();

    bool startWithConfig(std::shared_ptr<GHLogSDKConfig> config);
    std::shared_ptr<GHLogSDKConfig> config() const;
    // An empty transport removes the endpoint.
    void setUploadTransport(GHLogUploadTransport transport);

    void uploadFiles(const std::vector<std::string>& paths, const std::string& tag,
                     const std::string& summary,
                     const std::optional<std::map<std::string, std::string>>& extendInfo,
                     GHLogUploadCompletion completion);

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<GHLogSDKConfig> config_;
    GHLogUploadTransport transport_;
};
