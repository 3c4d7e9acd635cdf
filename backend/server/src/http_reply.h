#pragma once
// What the stand-in answers to one HTTP request, and the answers every route shares.

#include <string>

#include <nlohmann/json.hpp>

#include "qan_backend/http_request_record.h"

namespace qan_backend {

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json";
    HeaderFields headers;  // besides Content-Type and Content-Length
    std::string body;
};

HttpReply jsonReply(const nlohmann::json& body, int status = 200);
// {"ret": status, "msg": message} with that status.
HttpReply errorReply(int status, const std::string& message);
// A text that can travel as a header value: printable ASCII only (anything else becomes '?'),
// at most 256 bytes.
std::string headerSafe(const std::string& text);

}  // namespace qan_backend
