#pragma once
// The product's settings file backend.json as the stand-in uses it: the shared token that signs
// JSON commands and scripting requests comes from it, and when the file is missing the
// stand-in writes one that points the product at itself, with a new random token.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qan_backend {

struct StandInSettings {
    std::string authToken;   // empty: the file names none
    bool written = false;    // the file was missing and has been written
    std::string hostInFile;  // the JSON-command host the file names
};

// Reads `file`, or writes it (mode 0600) when missing with every host at 127.0.0.1:<port>.
// None, with the reason, when the file is refused (another user's, readable by others,
// malformed) or cannot be written. The token never appears in `error`.
std::optional<StandInSettings> settingsForStandIn(const std::filesystem::path& file, uint16_t port,
                                                  std::string& error);

}  // namespace qan_backend
