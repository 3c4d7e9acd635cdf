#pragma once
// Remote configuration and update feeds. A pull at /ferrant/v1/config/pull answers the data
// file's configurations plus, for the asking app id and every id the file lists under
// "updateAppIds", the update configuration "gray_pkg_<appId>" whose feed is this stand-in's
// /appcast/<appId>.json. That feed lists no update unless a test scripts one.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_reply.h"
#include "qan_backend/http_request_record.h"

namespace qan_backend {

class RemoteConfig {
  public:
    static constexpr const char* kPullPath = "/ferrant/v1/config/pull";
    static constexpr const char* kAppcastPrefix = "/appcast/";

    // None, with the reason, when the file is missing or malformed.
    static std::optional<RemoteConfig> load(const std::filesystem::path& file, std::string& error);

    // {"configs": [{"key", "value", "switch"}, ...]}; 400 for a body that is not a JSON object.
    HttpReply pull(const HttpRequestRecord& request, const std::string& baseUrl) const;
    // The feed of "/appcast/<appId>.json"; none for any other path.
    static std::optional<HttpReply> appcast(const std::string& path);
    static std::string appcastUrl(const std::string& baseUrl, const std::string& appId);

  private:
    nlohmann::json configs_ = nlohmann::json::array();
    std::vector<std::string> updateAppIds_;
};

}  // namespace qan_backend
