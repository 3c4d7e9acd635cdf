#include "JsonResponse.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "QANMacHttp/QANMacHttpErrors.h"

namespace qanmac_http {

namespace {

bool isJsonContentType(std::string type) {
    type = type.substr(0, type.find(';'));
    type.erase(
        std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }),
        type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type == "application/json" || type == "text/json" || type == "text/javascript" ||
           type.ends_with("+json");
}

bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

std::variant<ParsedBody, QANError> parseJsonResponse(std::optional<long> status,
                                                     const QANMacHttpHeaders& headers,
                                                     const std::string& body) {
    const long code = status.value_or(0);
    if (code < 200 || code > 299) {
        return QANError{QANMacHttpErrorDomainResponse, code,
                        "Request failed: unacceptable status (" + std::to_string(code) + ")"};
    }
    if (blank(body)) {
        return ParsedBody{};
    }
    const std::string type = headers.get("Content-Type").value_or("");
    if (!isJsonContentType(type)) {
        return QANError{QANMacHttpErrorDomainResponse, QANMacHttpErrorUnacceptableContentType,
                        "Request failed: unacceptable content-type: " +
                            (type.empty() ? std::string("(none)") : type)};
    }
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        return QANError{QANMacHttpErrorDomainResponse, QANMacHttpErrorBodyNotJson,
                        "The answer is not valid JSON"};
    }
    return ParsedBody{std::move(parsed)};
}

int64_t leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            return negative ? std::numeric_limits<int64_t>::min()
                            : std::numeric_limits<int64_t>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace qanmac_http
