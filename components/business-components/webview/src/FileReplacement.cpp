#include "FileReplacement.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace kestrom::webview {

namespace fs = std::filesystem;

namespace {

// A copy of `source` in a new temporary file beside `target`, flushed to disk; its path, or
// empty with `error` set.
fs::path copyBeside(const fs::path& source, const fs::path& target, std::string& error) {
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot create a temporary file beside the target: " +
                std::string(std::strerror(errno));
        return {};
    }
    ::close(fd);
    const fs::path copy = pattern;
    std::error_code ec;
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        const int sync = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        if (sync < 0 || ::fsync(sync) != 0) ec = std::error_code(errno, std::generic_category());
        if (sync >= 0) ::close(sync);
    }
    if (ec) {
        error = "cannot copy the file beside the target: " + ec.message();
        fs::remove(copy, ec);
        return {};
    }
    return copy;
}

}  // namespace

bool replaceFile(const fs::path& source, const fs::path& target, std::string& error) {
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) {
        error = ec.message();
        return false;
    }
    const fs::path copy = copyBeside(source, target, error);
    if (copy.empty()) return false;
    fs::rename(copy, target, ec);
    if (ec) {
        error = ec.message();
        fs::remove(copy, ec);
        return false;
    }
    fs::remove(source, ec);
    return true;
}

}  // namespace kestrom::webview
