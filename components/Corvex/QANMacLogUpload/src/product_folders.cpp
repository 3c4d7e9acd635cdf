#include "product_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace qanlogupload {

namespace {

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    auto canonical = fs::weakly_canonical(path, ec);
    return ec ? fs::path() : canonical;
}

// The part of `path` below `root`, or empty when `path` is not below it.
fs::path below(const fs::path& path, const fs::path& root) {
    if (root.empty()) return {};
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *r) return {};
    }
    fs::path rest;
    for (; p != path.end(); ++p) rest /= *p;
    return rest;
}

bool isProductFolderName(const fs::path& rest) {
    if (rest.empty()) return false;
    return rest.begin()->string().rfind(kProductId, 0) == 0;
}

// A folder of ours: a real directory (not a link), owned by this user, closed to others.
bool makePrivateDirectory(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    return chmod(dir.c_str(), 0700) == 0;
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

bool isInsideProductFolders(const fs::path& path) {
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return false;
    const fs::path real = resolved(path);
    if (real.empty()) return false;
    const fs::path logsRest = below(real, resolved(qan::paths::logs("")));
    if (!logsRest.empty()) return true;
    return isProductFolderName(below(real, resolved(qan::paths::cacheHome()))) ||
           isProductFolderName(below(real, resolved(qan::paths::dataHome())));
}

bool isOwnedRegularFileNoFollow(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
    close(fd);
    return ok;
}

std::string createSafeTempDirectory() {
    const fs::path tmp = qan::paths::tmp() / "GHOSLogTmp";
    if (makePrivateDirectory(tmp)) return withSlash(tmp.string());
    const fs::path caches = qan::paths::caches("com.velmora.qanmac.GHOSLogTmp");
    if (makePrivateDirectory(caches)) return withSlash(caches.string());
    return "/tmp/GHOSLogTmp/";
}

}  // namespace qanlogupload
