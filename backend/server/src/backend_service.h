#pragma once
// Everything the stand-in answers, behind the HTTP server: JSON commands (admitted by the
// access layer, then scripted or answered by their family), remote configuration and update
// feeds, catalogue files, scripted files, the long link and the scripting endpoints under
// /__qan-backend/. Network thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "catalogue.h"
#include "command_registry.h"
#include "http_reply.h"
#include "http_server.h"
#include "login_accounts.h"
#include "long_link.h"
#include "qan_backend/http_request_record.h"
#include "remote_config.h"
#include "request_log.h"
#include "script_book.h"

namespace qan_backend {

class BackendService {
  public:
    static constexpr const char* kScriptingPrefix = "/__qan-backend/";
    static constexpr std::size_t kMaxUploadBytes = 16 * 1024 * 1024;

    // None, with the reason, when a data file is missing or malformed.
    static std::unique_ptr<BackendService> create(const std::filesystem::path& dataFolder,
                                                  std::string& error);

    // The shared token JSON commands are signed with and scripting requests carry; empty
    // refuses both.
    void setAuthToken(std::string token) { authToken_ = std::move(token); }
    void setBaseUrl(std::string baseUrl) { baseUrl_ = std::move(baseUrl); }
    ScriptBook& scripts() { return scripts_; }

    HttpServer::Routes routes();
    HttpReply handle(const HttpRequestRecord& request);
    void shutdown() { longLink_.closeAll(); }

  private:
    BackendService(Catalogue catalogue, std::vector<LoginAccount> accounts,
                   nlohmann::json installSources, RemoteConfig remoteConfig);

    HttpReply answerCommand(const HttpRequestRecord& request, nlohmann::json& seen);
    HttpReply answerPlain(const HttpRequestRecord& request, const std::string& path);
    HttpReply answerScripting(const HttpRequestRecord& request, const std::string& path);
    std::optional<HttpReply> catalogueFile(const std::string& path) const;
    bool carriesToken(const HttpRequestRecord& request) const;

    Catalogue catalogue_;
    LoginAccounts accounts_;
    nlohmann::json installSources_;
    RemoteConfig remoteConfig_;
    CommandRegistry registry_;
    ScriptBook scripts_;
    RequestLog log_;
    LongLink longLink_{log_};
    std::string authToken_;
    std::string baseUrl_;
};

}  // namespace qan_backend
