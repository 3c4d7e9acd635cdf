#include "request_log.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qan_backend {

namespace {

bool isSecretKey(std::string key) {
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::erase(key, '_');
    return key.ends_with("token") || key.ends_with("key") || key == "a2" || key == "signature";
}

}  // namespace

nlohmann::json withoutSecrets(const nlohmann::json& value) {
    if (value.is_object()) {
        nlohmann::json copy = nlohmann::json::object();
        for (const auto& [key, member] : value.items())
            copy[key] = isSecretKey(key) ? nlohmann::json("<hidden>") : withoutSecrets(member);
        return copy;
    }
    if (value.is_array()) {
        nlohmann::json copy = nlohmann::json::array();
        for (const auto& member : value) copy.push_back(withoutSecrets(member));
        return copy;
    }
    return value;
}

void RequestLog::add(nlohmann::json entry) {
    const auto size = [](const nlohmann::json& value) {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
    };
    if (size(entry) > kMaxEntryBytes) {
        for (const char* key : {"body", "message"})
            if (entry.contains(key))
                entry[key] = "<" + std::to_string(size(entry[key])) + " bytes, not kept>";
    }
    entry["seq"] = next_++;
    entries_.push_back(std::move(entry));
    while (entries_.size() > kMaxEntries) entries_.pop_front();
}

nlohmann::json RequestLog::list() const {
    return nlohmann::json(std::vector<nlohmann::json>(entries_.begin(), entries_.end()));
}

void RequestLog::clear() { entries_.clear(); }

}  // namespace qan_backend
