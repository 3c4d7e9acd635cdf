#include "Servalo/Handler/UpdatePaths.h"

#include <system_error>

#include "KestromBase/QANDirectory.h"
#include "qan/paths/paths.h"

namespace servalo::handler {

namespace fs = std::filesystem;

namespace {

bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

std::optional<fs::path> canonicalOrNone(const fs::path& path, bool mustExist) {
    std::error_code ec;
    fs::path result = mustExist ? fs::canonical(path, ec) : fs::weakly_canonical(path, ec);
    if (ec) return std::nullopt;
    return result;
}

}  // namespace

fs::path engineImageFolder() {
    return fs::path(QANDirectory::getEngineApplicationSupportDir()) / "vms";
}

std::optional<CheckedImagePaths> checkImagePaths(const std::string& source,
                                                 const std::string& target, std::string& why) {
    if (source.empty() || target.empty() || fs::path(source).is_relative() ||
        fs::path(target).is_relative()) {
        why = "source and target must be absolute paths";
        return std::nullopt;
    }
    auto expected = canonicalOrNone(engineImageFolder(), false);
    auto checkedTarget = canonicalOrNone(target, false);
    if (!expected || !checkedTarget || *checkedTarget != *expected) {
        why = "target is not the engine image folder";
        return std::nullopt;
    }
    auto checkedSource = canonicalOrNone(source, true);
    if (!checkedSource) {
        why = "source does not exist";
        return std::nullopt;
    }
    bool allowed = false;
    for (const fs::path& root : {qan::paths::home(), qan::paths::tmp()}) {
        auto canonicalRoot = canonicalOrNone(root, true);
        if (canonicalRoot && isWithin(*checkedSource, *canonicalRoot) &&
            *checkedSource != *canonicalRoot) {
            allowed = true;
        }
    }
    if (!allowed) {
        why = "source lies outside the user's folders";
        return std::nullopt;
    }
    if (isWithin(*checkedSource, *checkedTarget) || isWithin(*checkedTarget, *checkedSource)) {
        why = "source and target overlap";
        return std::nullopt;
    }
    // The swap replaces the folder entry itself; a link there is replaced, not written through.
    return CheckedImagePaths{*checkedSource, engineImageFolder()};
}

}  // namespace servalo::handler
