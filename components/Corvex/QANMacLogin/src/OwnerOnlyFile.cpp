#include "OwnerOnlyFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace login_files {
namespace {

namespace fs = std::filesystem;

std::string errnoText(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

ReadResult readOwnerOnlyFile(const fs::path& file, const char* what, size_t maxBytes,
                             std::string& content, std::string* error) {
    Fd in{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) {
        if (errno == ENOENT) return ReadResult::Absent;
        if (error) *error = errnoText(std::string("cannot open the ") + what, file);
        return ReadResult::Failed;
    }
    struct stat info {};
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        if (error)
            *error = std::string("the ") + what +
                     " is not a regular file of this user: " + file.string();
        return ReadResult::Failed;
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(in.fd, 0600) != 0) {
        if (error) *error = errnoText(std::string("cannot restrict the ") + what, file);
        return ReadResult::Failed;
    }
    content.assign(maxBytes + 1, '\0');
    const ssize_t got = ::read(in.fd, content.data(), content.size());
    if (got < 0) {
        if (error) *error = errnoText(std::string("cannot read the ") + what, file);
        return ReadResult::Failed;
    }
    if (static_cast<size_t>(got) > maxBytes) {
        if (error) *error = std::string("the ") + what + " is too long: " + file.string();
        return ReadResult::Failed;
    }
    content.resize(static_cast<size_t>(got));
    return ReadResult::Found;
}

CreateResult createOwnerOnlyFile(const fs::path& file, const char* what, const std::string& content,
                                 std::string* error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return CreateResult::Failed;
    }
    ::chmod(file.parent_path().c_str(), 0700);
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    Fd out{::mkostemp(temp.data(), O_CLOEXEC)};  // mode 0600
    if (out.fd < 0) {
        if (error)
            *error = errnoText(std::string("cannot create a temporary ") + what + " in",
                               file.parent_path());
        return CreateResult::Failed;
    }
    const bool written =
        ::write(out.fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
        ::fsync(out.fd) == 0;
    const bool linked = written && ::link(temp.c_str(), file.c_str()) == 0;
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    if (linked) return CreateResult::Created;
    if (written && linkErrno == EEXIST) return CreateResult::Exists;
    errno = linkErrno;
    if (error) *error = errnoText(std::string("cannot write the ") + what, file);
    return CreateResult::Failed;
}

}  // namespace login_files
