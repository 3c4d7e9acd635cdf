#pragma once
// The product's folders on Linux. Nothing else in the tree builds these paths.
//
//   namespace paths = qan::paths;
//   auto store = paths::applicationSupport("com.velmora.qanmac") / "tessel";
//   auto logDir = paths::logs("Storvane");            // $XDG_STATE_HOME/qandor/Logs/Storvane
//   auto sock = paths::socketPath("qan.ipc.sock");
//   if (!sock) { report(sock.error()); return; }      // longer than a socket address holds
//   bind(fd, sock.path());
//
// Every call reads the environment afresh (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME, XDG_STATE_HOME, TMPDIR, QAN_APPLICATIONS_DIR, QAN_SHARED_DIR), so a test
// that repoints them sees the change at once. A variable that is unset, empty or not an
// absolute path counts as unset, and the XDG default applies. Nothing is created on disk.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qan::paths {

// A Unix socket address holds 108 bytes including the terminating NUL.
inline constexpr std::size_t kMaxSocketPathBytes = 107;

enum class UserDir { Desktop, Downloads, Pictures, Movies, Documents };

// The user's home: $HOME, or the password database's entry when HOME is unusable.
std::filesystem::path home();

// The XDG base folders, each with its default under home().
std::filesystem::path dataHome();    // $XDG_DATA_HOME   (~/.local/share)
std::filesystem::path configHome();  // $XDG_CONFIG_HOME (~/.config)
std::filesystem::path cacheHome();   // $XDG_CACHE_HOME  (~/.cache)
std::filesystem::path stateHome();   // $XDG_STATE_HOME  (~/.local/state)

std::filesystem::path applicationSupport(std::string_view id);  // dataHome()/<id>
std::filesystem::path caches(std::string_view id);              // cacheHome()/<id>
std::filesystem::path logs(std::string_view name);              // stateHome()/qandor/Logs/<name>
std::filesystem::path preferences();                            // configHome()/qandor/defaults
std::filesystem::path launchAgents();                           // configHome()/qandor/LaunchAgents
std::filesystem::path backendSettings();                        // configHome()/qandor/backend.json
std::filesystem::path applications();    // $QAN_APPLICATIONS_DIR or dataHome()/qandor/Applications
std::filesystem::path desktopEntries();  // dataHome()/applications
std::filesystem::path icons(int size);   // dataHome()/icons/hicolor/<n>x<n>/apps
std::filesystem::path library();         // dataHome()/qandor/Library
std::filesystem::path groupContainer(std::string_view groupId);  // dataHome()/qandor/group/<id>
std::filesystem::path shared();  // $QAN_SHARED_DIR or stateHome()/qandor/Shared
std::filesystem::path autostart(std::string_view id);  // configHome()/autostart/<id>.desktop
std::filesystem::path trash();                         // dataHome()/Trash
std::filesystem::path tmp();                           // $TMPDIR or /tmp

// The XDG user folder named in configHome()/user-dirs.dirs, else home()/<Name>
// (Desktop, Downloads, Pictures, Movies, Documents).
std::filesystem::path userDir(UserDir which);

// A socket path under tmp(), or an error when it would not fit a socket address or the name
// is not a plain relative name.
class SocketPath {
  public:
    static SocketPath success(std::filesystem::path path) {
        return SocketPath(std::move(path), {});
    }
    static SocketPath failure(std::string error) { return SocketPath({}, std::move(error)); }

    bool ok() const { return error_.empty(); }
    explicit operator bool() const { return ok(); }
    const std::filesystem::path& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    SocketPath(std::filesystem::path path, std::string error)
        : path_(std::move(path)), error_(std::move(error)) {}

    std::filesystem::path path_;
    std::string error_;
};

[[nodiscard]] SocketPath socketPath(std::string_view name);

}  // namespace qan::paths
