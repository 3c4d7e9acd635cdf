#include "StoreSettings.h"

#include <mutex>

#include "SystemLog.h"

namespace qanmac_tessel {
namespace {

std::mutex gMutex;
StoreSettings gSettings;

// The names become path components, so they must not climb out of or split the folder.
std::string plainFileName(const std::optional<std::string>& name, const char* what) {
    if (!name || name->empty()) {
        return {};
    }
    const bool plain = *name != "." && *name != ".." &&
                       name->find_first_of(std::string("/\0", 2)) == std::string::npos;
    if (!plain) {
        systemLog("[QANMacTessel] ERROR: " + std::string(what) + " '" + *name +
                  "' is not a plain folder name; it is left out of the store path");
        return {};
    }
    return *name;
}

}  // namespace

void configure(const std::optional<std::string>& identifier,
               const std::optional<std::string>& destDictName) {
    StoreSettings settings;
    settings.identifier = plainFileName(identifier, "identifier");
    settings.destDictName = plainFileName(destDictName, "destDictName");
    settings.configured = true;
    std::lock_guard<std::mutex> lock(gMutex);
    gSettings = std::move(settings);
}

StoreSettings currentSettings() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gSettings;
}

void resetSettings() {
    std::lock_guard<std::mutex> lock(gMutex);
    gSettings = StoreSettings();
}

}  // namespace qanmac_tessel
