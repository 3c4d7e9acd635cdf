#pragma once
// Where the store program lives and how a running copy of it is recognised.

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace servalo::store_bundle {

inline constexpr const char* kStoreBundleId = "com.velmora.qanmac";
inline constexpr const char* kRunBackgroundArgument = "--runBackground";
// Bundle names, in the order they are tried.
inline constexpr const char* kBundleNames[] = {"Storvane", "VelmoraQandor"};

// <applications>/<name>.app for each name, in order.
std::vector<std::filesystem::path> bundlePaths();
// <bundle>/Contents/MacOS/<name>.
std::filesystem::path executableOf(const std::filesystem::path& bundle);
// The first bundle whose executable exists.
std::optional<std::filesystem::path> existingBundle();
// Store processes of this user started from one of the bundles above (by argv[0] or by the
// executable's path), so another installation's store is never mistaken for ours.
std::vector<pid_t> runningStorePids();
// Whether the process was started with "--runBackground".
bool startedInBackground(pid_t pid);

}  // namespace servalo::store_bundle
