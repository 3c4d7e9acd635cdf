#include "StorvaneApp/BundleCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string describe(const char* what, const fs::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

bool copyFile(const fs::path& from, const fs::path& to, mode_t mode, std::string& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
        error = describe("cannot read", from, errno);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        error = describe("cannot create", to, errno);
        ::close(in);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = describe("cannot read", from, errno);
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                error = describe("cannot write", to, errno);
                ok = false;
                break;
            }
            done += w;
        }
    }
    ::close(in);
    if (::fchmod(out, mode & 07777) != 0 && ok) {
        error = describe("cannot set the mode of", to, errno);
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        error = describe("cannot write", to, errno);
        ok = false;
    }
    return ok;
}

bool copyEntry(const fs::path& from, const fs::path& to, std::string& error) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) {
        error = describe("cannot inspect", from, errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        std::error_code ec;
        const fs::path link = fs::read_symlink(from, ec);
        if (!ec) fs::create_symlink(link, to, ec);
        if (ec) {
            error = "cannot copy the link " + from.string() + ": " + ec.message();
            return false;
        }
        return true;
    }
    if (S_ISREG(info.st_mode)) return copyFile(from, to, info.st_mode, error);
    if (!S_ISDIR(info.st_mode)) {
        error = "not a file, folder or link: " + from.string();
        return false;
    }
    if (::mkdir(to.c_str(), 0700) != 0) {
        error = describe("cannot create", to, errno);
        return false;
    }
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!copyEntry(it->path(), to / it->path().filename(), error)) return false;
    }
    if (ec) {
        error = "cannot list " + from.string() + ": " + ec.message();
        return false;
    }
    // The folder's own mode last, so a read-only folder still received its contents.
    if (::chmod(to.c_str(), info.st_mode & 07777) != 0) {
        error = describe("cannot set the mode of", to, errno);
        return false;
    }
    return true;
}

}  // namespace

bool copyBundleTree(const fs::path& source, const fs::path& target, std::string& error) {
    std::error_code ec;
    const fs::path from = fs::weakly_canonical(source, ec);
    const fs::path to = fs::weakly_canonical(target, ec);
    if (ec || from.empty() || to.empty()) {
        error = "cannot resolve the paths";
        return false;
    }
    auto [end, rest] = std::mismatch(from.begin(), from.end(), to.begin(), to.end());
    if (end == from.end()) {
        error = "the target lies inside the source";
        return false;
    }
    if (fs::exists(fs::symlink_status(target, ec))) {
        error = "the target exists: " + target.string();
        return false;
    }
    return copyEntry(source, target, error);
}
