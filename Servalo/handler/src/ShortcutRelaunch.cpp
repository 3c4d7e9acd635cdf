#include "Servalo/Handler/ShortcutRelaunch.h"

#include <system_error>

#include "Servalo/ShortcutRoot.h"

namespace servalo::handler {

namespace fs = std::filesystem;

namespace {
constexpr int kMaxPolls = 100;
constexpr std::chrono::milliseconds kPollInterval{100};
constexpr std::chrono::milliseconds kSettleDelay{300};
}  // namespace

fs::path shortcutRootPath() { return QANCurrentUserShortcutRootPath(); }

std::optional<fs::path> shortcutBundleToReopen(const std::string& bundlePath,
                                               const fs::path& shortcutFolder, std::string& why) {
    if (bundlePath.empty() || fs::path(bundlePath).is_relative()) {
        why = "not an absolute path";
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path bundle = fs::canonical(bundlePath, ec);
    if (ec || !fs::is_directory(bundle, ec)) {
        why = "no bundle there";
        return std::nullopt;
    }
    const fs::path folder = fs::canonical(shortcutFolder, ec);
    if (ec) {
        why = "no shortcut folder";
        return std::nullopt;
    }
    if (bundle.parent_path() != folder || bundle.extension() != ".app") {
        why = "not a bundle directly inside the shortcut folder";
        return std::nullopt;
    }
    return bundle;
}

void waitForShortcutExit(pid_t pid, const std::function<bool(pid_t)>& processExists,
                         const std::function<void(std::chrono::milliseconds)>& sleep) {
    for (int polls = 0; pid > 0 && polls < kMaxPolls && processExists(pid); ++polls) {
        sleep(kPollInterval);
    }
    sleep(kSettleDelay);
}

}  // namespace servalo::handler
