#pragma once
// How the client reads an answer: a status of 200 to 299 and, for a body, a JSON content type
// ("application/json", "text/json", "text/javascript", also with "+json" suffixes) and JSON
// that parses. An empty body is no object at all.

#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "QANMacHttp/QANMacHttpHeaders.h"
#include "qan/error/qan_error.h"

namespace qanmac_http {

struct ParsedBody {
    std::optional<nlohmann::json> object;
};

std::variant<ParsedBody, QANError> parseJsonResponse(std::optional<long> status,
                                                     const QANMacHttpHeaders& headers,
                                                     const std::string& body);

// The leading integer of a header value as a number, 0 when it has none (" 12x" is 12).
int64_t leadingInteger(const std::string& text);

}  // namespace qanmac_http
