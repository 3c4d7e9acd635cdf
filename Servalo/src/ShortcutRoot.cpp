#include "Servalo/ShortcutRoot.h"

#include <unistd.h>

#include "qan/paths/paths.h"

namespace servalo {

namespace {

// A folder that does not exist yet counts as writable when its nearest existing ancestor is.
bool writableOrCreatable(std::filesystem::path folder) {
    std::error_code ec;
    while (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        if (!folder.has_relative_path()) return false;
        folder = folder.parent_path();
    }
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

std::filesystem::path shortcutRootFor(const std::filesystem::path& applications,
                                      const std::filesystem::path& home) {
    if (writableOrCreatable(applications)) return applications / "VelmoraQandor";
    return home / "Applications" / "VelmoraQandor";
}

const std::filesystem::path& QANCurrentUserShortcutRootPath() {
    static const std::filesystem::path root =
        shortcutRootFor(qan::paths::applications(), qan::paths::home());
    return root;
}

}  // namespace servalo
