#pragma once
// Reading the XDG user-dirs file (lines such as XDG_DOWNLOAD_DIR="$HOME/Downloads").

#include <filesystem>
#include <optional>
#include <string_view>

#include "qan/paths/paths.h"

namespace qan::paths {

struct UserDirEntry {
    std::string_view key;           // e.g. "XDG_DESKTOP_DIR"
    std::string_view fallbackName;  // e.g. "Desktop"
};

UserDirEntry userDirEntry(UserDir which);

// The folder the file names for `key`: "$HOME/..." is taken relative to `home`, an absolute
// path as it is; anything else (missing file, missing key, relative path) gives nullopt.
std::optional<std::filesystem::path> readUserDir(const std::filesystem::path& file,
                                                 std::string_view key,
                                                 const std::filesystem::path& home);

}  // namespace qan::paths
