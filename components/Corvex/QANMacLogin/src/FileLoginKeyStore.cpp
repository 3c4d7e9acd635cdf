#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <openssl/rand.h>

#include "QANMacLogin/LoginKeyStore.h"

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

enum class ReadResult { Found, Absent, Failed };

// A key file must be a regular file of ours holding exactly the key; one that others could
// read is closed to them before use.
ReadResult readKey(const fs::path& file, LoginKey& key, std::string* error) {
    Fd in{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) {
        if (errno == ENOENT) return ReadResult::Absent;
        if (error) *error = errnoText("cannot open the login key file", file);
        return ReadResult::Failed;
    }
    struct stat info {};
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        if (error)
            *error = "the login key file is not a regular file of this user: " + file.string();
        return ReadResult::Failed;
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(in.fd, 0600) != 0) {
        if (error) *error = errnoText("cannot restrict the login key file", file);
        return ReadResult::Failed;
    }
    key.assign(kLoginKeyBytes + 1, 0);
    const ssize_t got = ::read(in.fd, key.data(), key.size());
    if (got != static_cast<ssize_t>(kLoginKeyBytes)) {
        if (error) *error = "the login key file has the wrong size: " + file.string();
        return ReadResult::Failed;
    }
    key.resize(kLoginKeyBytes);
    return ReadResult::Found;
}

// Writes a new key beside the final name and links it into place, so that readers never see a
// partial key and of two processes creating it at once, both end up with the first one.
std::optional<LoginKey> createKey(const fs::path& file, std::string* error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return std::nullopt;
    }
    ::chmod(file.parent_path().c_str(), 0700);
    LoginKey key(kLoginKeyBytes);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        if (error) *error = "no random bytes for the login key";
        return std::nullopt;
    }
    std::string temp = (file.parent_path() / ".record.key.XXXXXX").string();
    Fd out{::mkostemp(temp.data(), O_CLOEXEC)};  // mode 0600
    if (out.fd < 0) {
        if (error) *error = errnoText("cannot create a temporary key file in", file.parent_path());
        return std::nullopt;
    }
    const bool written =
        ::write(out.fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
        ::fsync(out.fd) == 0;
    const bool linked = written && ::link(temp.c_str(), file.c_str()) == 0;
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    if (linked) return key;
    if (written && linkErrno == EEXIST) {
        LoginKey existing;
        if (readKey(file, existing, error) == ReadResult::Found) return existing;
        return std::nullopt;
    }
    errno = linkErrno;
    if (error) *error = errnoText("cannot write the login key file", file);
    return std::nullopt;
}

class FileLoginKeyStore final : public LoginKeyStore {
  public:
    explicit FileLoginKeyStore(fs::path file) : file_(std::move(file)) {}

    std::optional<LoginKey> loadOrCreateKey(std::string* error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        LoginKey key;
        switch (readKey(file_, key, error)) {
            case ReadResult::Found:
                return key;
            case ReadResult::Absent:
                return createKey(file_, error);
            case ReadResult::Failed:
                return std::nullopt;
        }
        return std::nullopt;
    }

  private:
    fs::path file_;
    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<LoginKeyStore> makeFileLoginKeyStore(std::filesystem::path file) {
    return std::make_shared<FileLoginKeyStore>(std::move(file));
}
