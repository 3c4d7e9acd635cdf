#pragma once
// Answers a test puts in place of the stand-in's own: for a JSON command by its API, or for a
// plain path; and files served under /files/. A script is used `times` times (every time when
// not given), the newest matching script first.
//
//   {"api": "qanmac_device_hard_check", "funcRet": 7, "errorMsg": "device refused"}
//   {"api": "qanmac_check_login", "body": {"code": 1001, "msg": "expired"}, "times": 1}
//   {"path": "/appcast/app.json", "body": {"items": [...]}}
//   {"path": "/ferrant/v1/config/pull", "status": 503, "bodyText": "busy",
//    "contentType": "text/plain"}

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_reply.h"

namespace qan_backend {

struct Script {
    std::string api;   // a JSON command's API, or
    std::string path;  // a plain request's path
    int status = 200;
    std::string contentType = "application/json";
    std::string body = "{}";
    int64_t funcRet = 0;  // sent as "Vrpc-Func-Ret" when not 0
    std::string errorMsg;
    int64_t times = -1;  // uses left; -1: unlimited

    HttpReply reply() const;
};

class ScriptBook {
  public:
    static constexpr std::size_t kMaxScripts = 256;
    static constexpr std::size_t kMaxFiles = 64;

    // One script object or a list of them; none, with the reason, when any is malformed.
    static std::optional<std::vector<Script>> parse(const nlohmann::json& value,
                                                    std::string& error);

    // False when the book would hold more than kMaxScripts.
    bool add(std::vector<Script> scripts);
    void clear();
    std::optional<Script> takeForApi(const std::string& api);
    std::optional<Script> takeForPath(const std::string& path);

    // False when a new name would exceed kMaxFiles.
    bool putFile(const std::string& name, std::string bytes);
    const std::string* file(const std::string& name) const;

  private:
    std::optional<Script> take(const std::string Script::*field, const std::string& value);

    std::vector<Script> scripts_;
    std::map<std::string, std::string> files_;
};

}  // namespace qan_backend
