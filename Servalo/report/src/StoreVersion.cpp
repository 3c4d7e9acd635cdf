#include "Servalo/Report/StoreVersion.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include <plist/plist.h>

#include "QANMacTessel/QANMacTessel.h"
#include "qan/paths/paths.h"

namespace servalo::report {

namespace {

// The Info.plist of a bundle is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxInfoPlistBytes = 1 << 20;

std::optional<std::string> plistValue(const std::filesystem::path& file, const std::string& key) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > kMaxInfoPlistBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    if (!root) return std::nullopt;
    std::optional<std::string> value;
    plist_t node =
        plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, key.c_str()) : nullptr;
    if (node && plist_get_node_type(node) == PLIST_STRING) {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        if (text && *text) value = text;
        std::free(text);
    } else if (node && plist_get_node_type(node) == PLIST_UINT) {
        uint64_t number = 0;
        plist_get_uint_val(node, &number);
        value = std::to_string(number);
    } else if (node && plist_get_node_type(node) == PLIST_REAL) {
        double number = 0;
        plist_get_real_val(node, &number);
        if (number >= 0 && number < static_cast<double>(std::numeric_limits<int64_t>::max()) &&
            number == static_cast<double>(static_cast<int64_t>(number)))
            value = std::to_string(static_cast<int64_t>(number));
        else
            value = std::to_string(number);
    }
    plist_free(root);
    return value;
}

}  // namespace

StoreVersionSource StoreVersionSource::installed() {
    StoreVersionSource source;
    source.infoPlist = qan::paths::applications() / "Storvane.app" / "Contents" / "Info.plist";
    source.publicString = [](const std::string& key) {
        return QANMacTessel::publicTessel().getStringForKey(key);
    };
    return source;
}

std::optional<std::string> QANMarketInfoValue(const StoreVersionSource& source,
                                              const std::string& plistKey,
                                              const std::string& fallbackKey) {
    if (auto value = plistValue(source.infoPlist, plistKey)) return value;
    if (!source.publicString) return std::nullopt;
    auto fallback = source.publicString(fallbackKey);
    if (fallback && fallback->empty()) return std::nullopt;
    return fallback;
}

std::string storeAppVersion(const StoreVersionSource& source) {
    const auto shortVersion =
        QANMarketInfoValue(source, kShortVersionKey, kShortVersionFallbackKey);
    if (!shortVersion) return {};
    const auto build = QANMarketInfoValue(source, kBuildNumberKey, kBuildNumberFallbackKey);
    return build ? *shortVersion + "(" + *build + ")" : *shortVersion;
}

}  // namespace servalo::report
