#include <chrono>
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "KestromSysInfo/SystemInfo.h"

namespace {

std::string unameMachine() {
    struct utsname names {};
    if (uname(&names) != 0) return {};
    return names.machine;
}

std::optional<std::string> hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    return std::string(name);
}

std::optional<UserNames> currentUser() {
    UserNames names;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) {
        names.shortName = found->pw_name ? found->pw_name : "";
        std::string gecos = found->pw_gecos ? found->pw_gecos : "";
        names.fullName = gecos.substr(0, gecos.find(','));
    }
    if (names.shortName.empty()) {
        if (const char* login = getlogin()) names.shortName = login;
    }
    if (names.shortName.empty() && names.fullName.empty()) return std::nullopt;
    return names;
}

std::optional<VolumeStats> volumeOf(const std::filesystem::path& path) {
    struct statvfs stats {};
    if (statvfs(path.c_str(), &stats) != 0) return std::nullopt;
    return VolumeStats{stats.f_frsize, stats.f_blocks, stats.f_bfree, stats.f_bavail};
}

std::optional<BlockDeviceNumber> deviceOf(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return BlockDeviceNumber{major(info.st_dev), minor(info.st_dev)};
}

int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SystemInfoSource SystemInfoSource::system() { return underRoot("/"); }

SystemInfoSource SystemInfoSource::underRoot(const std::filesystem::path& root) {
    SystemInfoSource source;
    source.root = root;
    source.machine = unameMachine;
    source.hostname = hostName;
    source.user = currentUser;
    source.rootVolume = [root] { return volumeOf(root); };
    source.rootDevice = [root] { return deviceOf(root); };
    source.now = secondsNow;
    return source;
}
