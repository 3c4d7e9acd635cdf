#include "QANLongLink/SseLineSplitter.h"

#include <nlohmann/json.hpp>

std::vector<std::string> SseLineSplitter::feed(std::string_view chunk) {
    std::vector<std::string> lines;
    for (char c : chunk) {
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            if (c == '\n') continue;
        }
        if (c == '\r' || c == '\n') {
            afterCarriageReturn_ = c == '\r';
            complete(lines);
        } else {
            pending_.push_back(c);
        }
    }
    return lines;
}

std::optional<std::string> SseLineSplitter::finish() {
    afterCarriageReturn_ = false;
    if (pending_.empty()) return std::nullopt;
    std::vector<std::string> lines;
    complete(lines);
    if (lines.empty()) return std::nullopt;
    return std::move(lines.front());
}

void SseLineSplitter::complete(std::vector<std::string>& lines) {
    if (isValidUtf8(pending_))
        lines.push_back(std::move(pending_));
    else
        ++dropped_;
    pending_.clear();
}

std::optional<std::string> SseLineSplitter::dataOf(std::string_view line) {
    constexpr std::string_view kPrefix = "data:";
    if (line.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    std::string_view rest = line.substr(kPrefix.size());
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

bool isValidUtf8(std::string_view text) {
    // The JSON encoder checks UTF-8 strictly (no overlong forms, no surrogates) and throws on
    // anything else.
    try {
        nlohmann::json(std::string(text)).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}
