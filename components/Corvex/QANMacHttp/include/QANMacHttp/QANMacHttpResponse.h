#pragma once
// What a request got back: the response's header fields and its parsed or raw body.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANMacHttp/QANMacHttpHeaders.h"

class QANMacHttpResponse {
  public:
    virtual ~QANMacHttpResponse() = default;

    QANMacHttpHeaders responseHeaders;
    bool isJson = false;
    nlohmann::json responseJson;  // a dictionary or an array when isJson
    std::string responseData;     // the body otherwise

    // None when the headers lack the name.
    std::optional<std::string> headerValueForKey(const std::optional<std::string>& key) const;
};

// The answer of a backend command: only the headers and the backend's dictionary are filled.
class QANMacJsonCmdResponse : public QANMacHttpResponse {
  public:
    nlohmann::json responseObject;  // a JSON object
};
