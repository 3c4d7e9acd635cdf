#include "Ferrant/FerrantSDKSettings.h"

#include <utility>

std::shared_ptr<FerrantSDKSettings> FerrantSDKSettings::settingWithAppId(
    const std::string& appId, const std::string& appKey, const std::string& guid,
    std::shared_ptr<FerrantDepends> depends) {
    if (appId.empty() || !depends) {
        return nullptr;
    }
    return std::make_shared<FerrantSDKSettings>(appId, appKey, guid, std::move(depends));
}

FerrantSDKSettings::FerrantSDKSettings(std::string appId, std::string appKey, std::string guid,
                                       std::shared_ptr<FerrantDepends> depends)
    : appId_(std::move(appId)),
      appKey_(std::move(appKey)),
      guid_(std::move(guid)),
      depends_(std::move(depends)) {}
