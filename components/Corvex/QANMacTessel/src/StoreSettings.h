#pragma once
// The process-wide settings that set-up writes and the first opening of a store reads.

#include <optional>
#include <string>

namespace qanmac_tessel {

struct StoreSettings {
    std::string identifier;
    std::string destDictName;
    bool configured = false;
};

// Replaces the identifier and folder name; a value that is not a plain file name is refused
// (logged) and stored as empty.
void configure(const std::optional<std::string>& identifier,
               const std::optional<std::string>& destDictName);
StoreSettings currentSettings();
// Back to "not configured".
void resetSettings();

}  // namespace qanmac_tessel
