#include "Servalo/Helpers/ShortcutRoot.h"

#include <unistd.h>

#include "qan/paths/paths.h"

namespace servalo::helpers {

std::filesystem::path shortcutRootFor(const std::filesystem::path& applications,
                                      const std::filesystem::path& home) {
    if (::access(applications.c_str(), W_OK) == 0) return applications / "VelmoraQandor";
    return home / "Applications" / "VelmoraQandor";
}

const std::filesystem::path& QANCurrentUserShortcutRootPath() {
    static const std::filesystem::path root =
        shortcutRootFor(qan::paths::applications(), qan::paths::home());
    return root;
}

}  // namespace servalo::helpers
