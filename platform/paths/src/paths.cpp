#include "qan/paths/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "user_dirs.h"

namespace qan::paths {
namespace fs = std::filesystem;

namespace {

// An environment value that is usable as a base folder: set, non-empty and absolute.
std::optional<fs::path> absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

fs::path passwordHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return fs::path(found->pw_dir);
    return fs::path("/");
}

fs::path xdgBase(const char* name, const char* fallbackUnderHome) {
    if (auto value = absoluteEnv(name)) return *value;
    return home() / fallbackUnderHome;
}

fs::path named(const fs::path& base, std::string_view leaf) { return base / std::string(leaf); }

}  // namespace

fs::path home() {
    if (auto value = absoluteEnv("HOME")) return *value;
    return passwordHome();
}

fs::path dataHome() { return xdgBase("XDG_DATA_HOME", ".local/share"); }
fs::path configHome() { return xdgBase("XDG_CONFIG_HOME", ".config"); }
fs::path cacheHome() { return xdgBase("XDG_CACHE_HOME", ".cache"); }
fs::path stateHome() { return xdgBase("XDG_STATE_HOME", ".local/state"); }

fs::path applicationSupport(std::string_view id) { return named(dataHome(), id); }
fs::path caches(std::string_view id) { return named(cacheHome(), id); }
fs::path logs(std::string_view name) { return named(stateHome() / "qandor" / "Logs", name); }
fs::path preferences() { return configHome() / "qandor" / "defaults"; }
fs::path launchAgents() { return configHome() / "qandor" / "LaunchAgents"; }
fs::path backendSettings() { return configHome() / "qandor" / "backend.json"; }

fs::path applications() {
    if (auto value = absoluteEnv("QAN_APPLICATIONS_DIR")) return *value;
    return dataHome() / "qandor" / "Applications";
}

fs::path desktopEntries() { return dataHome() / "applications"; }

fs::path icons(int size) {
    const std::string n = std::to_string(size);
    return dataHome() / "icons" / "hicolor" / (n + "x" + n) / "apps";
}

fs::path library() { return dataHome() / "qandor" / "Library"; }
fs::path groupContainer(std::string_view groupId) {
    return named(dataHome() / "qandor" / "group", groupId);
}

fs::path shared() {
    if (auto value = absoluteEnv("QAN_SHARED_DIR")) return *value;
    return stateHome() / "qandor" / "Shared";
}

fs::path autostart(std::string_view id) {
    return configHome() / "autostart" / (std::string(id) + ".desktop");
}

fs::path trash() { return dataHome() / "Trash"; }

fs::path tmp() {
    if (auto value = absoluteEnv("TMPDIR")) return *value;
    return fs::path("/tmp");
}

fs::path userDir(UserDir which) {
    const auto entry = userDirEntry(which);
    if (auto configured = readUserDir(configHome() / "user-dirs.dirs", entry.key, home()))
        return *configured;
    return home() / entry.fallbackName;
}

SocketPath socketPath(std::string_view name) {
    if (name.empty()) return SocketPath::failure("socket name is empty");
    if (name.find('\0') != std::string_view::npos)
        return SocketPath::failure("socket name contains a NUL byte");
    const fs::path relative{std::string(name)};
    if (relative.is_absolute())
        return SocketPath::failure("socket name must be relative: " + std::string(name));
    for (const auto& part : relative) {
        if (part == "..")
            return SocketPath::failure("socket name must not leave the temporary folder: " +
                                       std::string(name));
    }

    fs::path full = tmp() / relative;
    const std::size_t bytes = full.native().size();
    if (bytes > kMaxSocketPathBytes)
        return SocketPath::failure("socket path is " + std::to_string(bytes) +
                                   " bytes, more than the " + std::to_string(kMaxSocketPathBytes) +
                                   " a socket address holds: " + full.native());
    return SocketPath::success(std::move(full));
}

}  // namespace qan::paths
