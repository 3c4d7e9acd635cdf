#pragma once
// The folders an "update" names, checked before anything is copied: the store writes them,
// and the service must never copy over a folder other than the engine's image.

#include <filesystem>
#include <optional>
#include <string>

namespace servalo::handler {

struct CheckedImagePaths {
    std::filesystem::path source;  // canonical, an existing folder or file
    std::filesystem::path target;  // the engine's image folder
};

// The engine image folder: the engine's data root + "vms".
std::filesystem::path engineImageFolder();

// Both paths canonicalised: the target must be the engine image folder itself; the source
// must exist inside the user's home or temporary folder and must neither contain nor lie in
// the target. Otherwise nothing, with the reason in `why`.
std::optional<CheckedImagePaths> checkImagePaths(const std::string& source,
                                                 const std::string& target, std::string& why);

}  // namespace servalo::handler
