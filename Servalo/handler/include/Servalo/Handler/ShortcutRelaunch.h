#pragma once
// Reopening a per-app shortcut bundle that asked to be restarted: which bundles may be
// reopened, and the wait for the asking process to end first.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace servalo::handler {

// The shortcut folder: the applications folder + "VelmoraQandor".
std::filesystem::path shortcutRootPath();

// The canonical bundle when `bundlePath` names an existing "*.app" folder directly inside
// `shortcutFolder`; otherwise nothing, with the reason in `why`.
std::optional<std::filesystem::path> shortcutBundleToReopen(
    const std::string& bundlePath, const std::filesystem::path& shortcutFolder, std::string& why);

// Polls every 0.1 second while `pid` > 0 still exists, at most 100 times, then waits 0.3
// second more: the reopen follows the process's exit, or 10 seconds at most.
void waitForShortcutExit(pid_t pid, const std::function<bool(pid_t)>& processExists,
                         const std::function<void(std::chrono::milliseconds)>& sleep);

}  // namespace servalo::handler
