#pragma once
// The running system's services that the app helpers use by default.

#include <filesystem>
#include <optional>
#include <string>

#include "KestromApps/QANWorkspace.h"

namespace apps {

// Posts on the distributed notification centre; false when it failed.
bool postDistributedNotification(const std::string& name, const std::string& userInfo);

// The running program's executable, from /proc/self/exe.
std::optional<std::filesystem::path> runningExecutablePath();

// A completion that logs a failed open at ERROR with `format` ("%@" takes the reason).
QANOpenCompletion logOpenFailure(const char* tag, const char* format);

}  // namespace apps
