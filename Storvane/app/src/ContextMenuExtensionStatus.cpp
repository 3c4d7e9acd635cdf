#include "StorvaneApp/ContextMenuExtensionStatus.h"

#include <nlohmann/json.hpp>

#include "KestromBase/QANPlistReader.h"

namespace fs = std::filesystem;

namespace {

bool declaresExtensionPoint(const fs::path& plugin) {
    const auto info = QANPlistReader::readDictionary(plugin / "Contents" / "Info.plist");
    if (!info) return false;
    const auto extension = info->find("NSExtension");
    if (extension == info->end() || !extension->is_object()) return false;
    const auto point = extension->find("NSExtensionPointIdentifier");
    return point != extension->end() && point->is_string() &&
           *point == ContextMenuExtensionStatus::kExtensionPoint;
}

}  // namespace

std::string ContextMenuExtensionStatus::stateOf(const fs::path& bundle) {
    std::error_code ec;
    if (bundle.empty() || !fs::is_directory(bundle, ec)) return "unknown";
    if (bundle.extension() != ".app") return "unknown";
    const fs::path plugins = bundle / "Contents" / "PlugIns";
    if (!fs::is_directory(plugins, ec)) return "unknown";
    if (!declaresExtensionPoint(plugins / kExtensionName)) return "unavailable";
    int declaring = 0;
    fs::directory_iterator it(plugins, ec);
    if (ec) return "unknown";
    for (const fs::directory_entry& entry : it) {
        if (declaresExtensionPoint(entry.path())) ++declaring;
    }
    if (declaring != 1) return "unknown";
    // Whether the extension is switched on is the extension's to say; until it exists the
    // answer is "disabled".
    return "disabled";
}

std::string ContextMenuExtensionStatus::query(const fs::path& bundle) {
    std::error_code ec;
    const fs::path resolved = bundle.empty() ? fs::path() : fs::canonical(bundle, ec);
    const nlohmann::json answer = {{"protocol", 1},
                                   {"state", stateOf(ec ? fs::path() : resolved)},
                                   {"application", ec ? std::string() : resolved.string()}};
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
