#include <sstream>

#include <nlohmann/json.hpp>

#include "upgrade/LoderoUpgrader.h"
#include "upgrade/SUAppcast.h"

namespace {

std::vector<unsigned long long> numbers(const std::string& version) {
    std::vector<unsigned long long> parts;
    std::stringstream in(version);
    std::string part;
    while (std::getline(in, part, '.')) {
        try {
            parts.push_back(std::stoull(part));
        } catch (...) {
            parts.push_back(0);
        }
    }
    return parts;
}

std::string text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

int SUAppcast::compareVersions(const std::string& a, const std::string& b) {
    const auto x = numbers(a), y = numbers(b);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const auto p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

std::optional<std::vector<SUAppcastItem>> SUAppcast::parse(const std::string& source,
                                                           QANError* error) {
    const auto root = nlohmann::json::parse(source, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("items") ||
        !root["items"].is_array()) {
        if (error) *error = {LoderoUpgrader::kErrorDomain, 6201, "the update feed is malformed"};
        return std::nullopt;
    }
    std::vector<SUAppcastItem> items;
    for (const auto& entry : root["items"]) {
        if (!entry.is_object()) continue;
        SUAppcastItem item;
        item.versionString = text(entry, "version");
        item.displayVersionString = text(entry, "displayVersion");
        item.fileURL = text(entry, "url");
        item.channel = text(entry, "channel");
        item.edSignature = text(entry, "edSignature");
        if (auto length = entry.find("length");
            length != entry.end() && length->is_number_unsigned()) {
            item.contentLength = length->get<uint64_t>();
        }
        if (item.versionString.empty() || item.fileURL.empty()) continue;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<SUAppcastItem> SUAppcast::newestNewerThan(const std::vector<SUAppcastItem>& items,
                                                        const std::string& currentVersion) {
    std::optional<SUAppcastItem> best;
    for (const auto& item : items) {
        if (compareVersions(item.versionString, currentVersion) <= 0) continue;
        if (!best || compareVersions(item.versionString, best->versionString) > 0) best = item;
    }
    return best;
}
