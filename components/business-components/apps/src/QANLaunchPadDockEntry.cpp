#include <cctype>

#include "KestromApps/QANAppBundle.h"
#include "KestromApps/QANLaunchPadHelper.h"
#include "KestromBase/PercentEncoding.h"
#include "QANMacLog/QANMacLogC.h"

using qan::defaults::Array;
using qan::defaults::Dictionary;
using qan::defaults::Value;

namespace {

constexpr const char* kSystemLaunchpadId = "com.apple.launchpad.launcher";

const Dictionary* dictionaryAt(const Value& value, const char* key) {
    const Dictionary* dict = value.get<Dictionary>();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : it->second.get<Dictionary>();
}

const std::string* textAt(const Dictionary* dict, const char* key) {
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : it->second.get<std::string>();
}

// The absolute text of a folder URL for an absolute path: "file://" + escaped path + "/".
std::string folderURLText(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return {};
    }
    std::string url = "file://" + kestrom::percentEncoded(path, "-._~/!$&'()*+,;=:@");
    if (url.back() != '/') url += '/';
    return url;
}

std::optional<std::string> pathOfFileURL(const std::string& url) {
    const std::string scheme = "file://";
    if (url.rfind(scheme, 0) != 0) {
        return std::nullopt;
    }
    std::string rest = url.substr(scheme.size());
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    if (rest.empty() || rest.front() != '/') {
        return std::nullopt;
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(rest[i + 1]) &&
            std::isxdigit(rest[i + 2])) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> QANLaunchPadHelper::lp_bundleIdFromEntry(const Value& entry) {
    if (const std::string* id = textAt(dictionaryAt(entry, "tile-data"), "bundle-identifier")) {
        return *id;
    }
    return std::nullopt;
}

std::optional<std::string> QANLaunchPadHelper::lp_appPathFromEntry(const Value& entry) {
    const Dictionary* tile = dictionaryAt(entry, "tile-data");
    if (!tile) return std::nullopt;
    auto fileData = tile->find("file-data");
    if (fileData == tile->end()) return std::nullopt;
    const std::string* url = textAt(fileData->second.get<Dictionary>(), "_CFURLString");
    return url ? pathOfFileURL(*url) : std::nullopt;
}

bool QANLaunchPadHelper::lp_entryIsSystemLaunchpad(const Value& entry) {
    if (lp_bundleIdFromEntry(entry) == kSystemLaunchpadId) {
        return true;
    }
    std::optional<std::string> path = lp_appPathFromEntry(entry);
    return path && std::filesystem::path(*path).filename() == "Launchpad.app";
}

std::optional<size_t> QANLaunchPadHelper::lp_indexOfSystemLaunchpadInArray(const Array& apps) {
    for (size_t i = 0; i < apps.size(); ++i) {
        if (lp_entryIsSystemLaunchpad(apps[i])) return i;
    }
    return std::nullopt;
}

size_t QANLaunchPadHelper::lp_removeEntriesForBundleId(const std::string& bundleId, Array& apps) {
    size_t before = apps.size();
    std::erase_if(apps,
                  [&](const Value& entry) { return lp_bundleIdFromEntry(entry) == bundleId; });
    return before - apps.size();
}

Value QANLaunchPadHelper::lp_dockEntryForAppPath(const std::string& path,
                                                 const std::string& bundleId) {
    std::string label = std::filesystem::path(path).stem().string();
    std::string identifier = bundleId.empty() ? QANAppBundle(path).bundleIdentifier() : bundleId;
    Dictionary tile{
        {"file-data", Dictionary{{"_CFURLString", folderURLText(path)}, {"_CFURLStringType", 15}}},
        {"file-label", label},
        {"file-type", 41},
        {"bundle-identifier", identifier},
        {"dock-extra", 0},
        {"is-beta", 0},
        {"file-mod-date", 0},
        {"parent-mod-date", 0},
    };
    // There are no bookmarks here: the entry goes without "book".
    QANMacLogC_Logf(4, "QANLaunchPadHelper", __FILE__, __func__, __LINE__,
                    "dockEntry: bookmarkData failed: %@", "bookmarks are not available");
    return Dictionary{{"tile-type", "file-tile"}, {"tile-data", tile}};
}
