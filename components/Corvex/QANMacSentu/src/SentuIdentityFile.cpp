#include "SentuIdentityFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "SentuRandom.h"

namespace qan::sentu {
namespace {

std::string errnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

enum class ReadResult { Found, Absent, Invalid, Unreadable };

ReadResult readIdentity(const std::filesystem::path& file, SentuIdentity& out,
                        std::string& problem) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT) return ReadResult::Absent;
        problem = errnoText("cannot open " + file.string(), errno);
        return ReadResult::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        problem = errnoText("cannot stat " + file.string(), errno);
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxIdentityFileBytes) {
        problem = "not a small regular file: " + file.string();
        return ReadResult::Invalid;
    }
    std::string text(kMaxIdentityFileBytes + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        ssize_t n = ::read(fd.get(), text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = errnoText("cannot read " + file.string(), errno);
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    text.resize(size);
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    auto field = [&json](const char* key) -> std::string {
        auto it = json.find(key);
        return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (!json.is_object()) {
        problem = "identity file is not a JSON object: " + file.string();
        return ReadResult::Invalid;
    }
    SentuIdentity identity{field("q16"), field("q36"), field("token")};
    if (!isHex(identity.q16, 16) || !isUuid(identity.q36) || !isHex(identity.token, 64)) {
        problem = "identity file holds no valid identity: " + file.string();
        return ReadResult::Invalid;
    }
    out = std::move(identity);
    return ReadResult::Found;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the identity to a temporary file beside `file` and renames it over `file`.
bool writeIdentity(const std::filesystem::path& file, const SentuIdentity& identity,
                   std::string& problem) {
    nlohmann::json json = {{"q16", identity.q16}, {"q36", identity.q36}, {"token", identity.token}};
    std::string text = json.dump();
    std::string pattern = file.string() + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        problem = errnoText("cannot create a temporary file beside " + file.string(), errno);
        return false;
    }
    bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    int err = errno;
    ok = ::close(fd.release()) == 0 && ok;
    if (ok && ::rename(temp.data(), file.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        problem = errnoText("cannot write " + file.string(), err);
        ::unlink(temp.data());
        return false;
    }
    Fd dir(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

std::optional<SentuIdentity> newIdentity() {
    auto q16 = randomHex(8);
    auto q36 = randomUuid();
    auto token = randomHex(32);
    if (!q16 || !q36 || !token) return std::nullopt;
    return SentuIdentity{*q16, *q36, *token};
}

}  // namespace

SentuIdentityLoad loadOrCreateIdentity(const std::filesystem::path& folder, bool mayCreate) {
    SentuIdentityLoad load;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        load.problem = "cannot create " + folder.string() + ": " + ec.message();
        return load;
    }
    ::chmod(folder.c_str(), 0700);

    Fd lock(::open((folder / kIdentityLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                   0600));
    if (lock.get() < 0) {
        load.problem = errnoText("cannot open the identity lock", errno);
        return load;
    }
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            load.problem = errnoText("cannot lock the identity", errno);
            return load;
        }
    }

    const auto file = folder / kIdentityFileName;
    SentuIdentity identity;
    ReadResult read = readIdentity(file, identity, load.problem);
    if (read == ReadResult::Found) {
        load.identity = std::move(identity);
        return load;
    }
    if (read == ReadResult::Unreadable || !mayCreate) return load;

    auto made = newIdentity();
    if (!made) {
        load.problem = errnoText("the random source failed", errno);
        return load;
    }
    if (!writeIdentity(file, *made, load.problem)) return load;
    load.identity = std::move(made);
    load.created = true;
    return load;
}

}  // namespace qan::sentu
