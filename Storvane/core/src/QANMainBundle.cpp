#include "StorvaneCore/QANMainBundle.h"

#include <system_error>

#include "KestromBase/QANPlistReader.h"

namespace fs = std::filesystem;

const QANMainBundle& QANMainBundle::main() {
    static const QANMainBundle bundle = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return QANMainBundle(ec ? fs::path() : bundleOfExecutable(exe));
    }();
    return bundle;
}

QANMainBundle::QANMainBundle(fs::path bundlePath) : bundlePath_(std::move(bundlePath)) {}

fs::path QANMainBundle::bundleOfExecutable(const fs::path& executable) {
    fs::path macOS = executable.parent_path();
    fs::path contents = macOS.parent_path();
    fs::path bundle = contents.parent_path();
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" ||
        bundle.extension() != ".app") {
        return {};
    }
    return bundle;
}

fs::path QANMainBundle::resourcesPath() const {
    return bundlePath_.empty() ? fs::path() : bundlePath_ / "Contents" / "Resources";
}

fs::path QANMainBundle::infoPlistPath() const {
    return bundlePath_.empty() ? fs::path() : bundlePath_ / "Contents" / "Info.plist";
}

std::optional<nlohmann::json> QANMainBundle::infoDictionary() const {
    if (bundlePath_.empty()) return std::nullopt;
    return QANPlistReader::readDictionary(infoPlistPath());
}

std::optional<nlohmann::json> QANMainBundle::objectForInfoKey(const std::string& key) const {
    std::optional<nlohmann::json> info = infoDictionary();
    if (!info) return std::nullopt;
    auto found = info->find(key);
    if (found == info->end() || found->is_null()) return std::nullopt;
    return *found;
}

std::optional<std::string> QANMainBundle::stringForInfoKey(const std::string& key) const {
    std::optional<nlohmann::json> value = objectForInfoKey(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> QANMainBundle::bundleIdentifier() const {
    return stringForInfoKey("CFBundleIdentifier");
}
