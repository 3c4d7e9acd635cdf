#include "qan/fileio/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qan::fileio {
namespace fs = std::filesystem;

namespace {

std::string failure(const char* what, const fs::path& path, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (it can report a failed write).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

ReadOutcome readWholeFile(const fs::path& file, std::string& out, std::string& error) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return ReadOutcome::Missing;
        error = failure("cannot open", file, errno);
        return ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = failure("cannot stat", file, errno);
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = file.string() + " is not a regular file";
        return ReadOutcome::Failed;
    }
    if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
        error = file.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return ReadOutcome::Failed;
    }
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = failure("cannot read", file, errno);
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > kMaxFileBytes) {
            error = file.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
            return ReadOutcome::Failed;
        }
    }
    return ReadOutcome::Read;
}

bool writeFileAtomically(const fs::path& file, std::string_view contents, std::string& error,
                         AtomicWriteOptions options) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (options.createFolder) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    std::string temp = file.string() + ".XXXXXX";
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) {
        error = failure("cannot create a temporary file beside", file, errno);
        return false;
    }
    const auto discard = [&](const char* what, int err) {
        ::unlink(temp.c_str());
        error = failure(what, temp, err);
        return false;
    };
    if (::fchmod(fd.get(), options.mode) != 0) return discard("cannot set the mode of", errno);
    if (!writeAll(fd.get(), contents)) return discard("cannot write", errno);
    if (::fsync(fd.get()) != 0) return discard("cannot flush", errno);
    if (!fd.close()) return discard("cannot close", errno);
    if (::rename(temp.c_str(), file.c_str()) != 0) return discard("cannot rename", errno);
    // The rename itself becomes durable once the folder is flushed.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

}  // namespace qan::fileio
