#include "spawn_support.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <linux/close_range.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace qan::process::detail {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string resolveExecutable(const std::string& name, std::string* error) {
    if (name.empty()) {
        *error = "empty program name";
        return {};
    }
    if (name.find('/') != std::string::npos) return name;
    const char* pathEnv = std::getenv("PATH");
    std::stringstream dirs(pathEnv != nullptr && *pathEnv != '\0' ? pathEnv : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    *error = name + ": not found on PATH";
    return {};
}

std::unique_ptr<ExecImage> prepareExec(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty()) {
        *error = "empty argument vector";
        return nullptr;
    }
    std::string path = resolveExecutable(argv[0], error);
    if (path.empty()) return nullptr;
    return std::make_unique<ExecImage>(std::move(path), argv);
}

ExecImage::ExecImage(std::string path, const std::vector<std::string>& argv)
    : path_(std::move(path)), argv_(argv) {
    for (auto& arg : argv_) argvPtrs_.push_back(arg.data());
    argvPtrs_.push_back(nullptr);
}

void childExec(const ExecImage& image) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execve(image.path(), image.argv(), environ);
}

void writeAll(int fd, const void* data, unsigned long size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<unsigned long>(n);
    }
}

std::string errnoText(int error) { return std::strerror(error); }

}  // namespace qan::process::detail
