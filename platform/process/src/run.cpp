#include "qan/process/run.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "spawn_support.h"

namespace qan::process {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
};

// Opens what the child's descriptor `target` should become; -1 keeps the inherited one.
int childOutputFd(Output mode, const Pipe& pipe, int devNull) {
    switch (mode) {
        case Output::Capture:
            return pipe.write;
        case Output::Discard:
            return devNull;
        case Output::Inherit:
            return -1;
    }
    return -1;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left for poll(): -1 without a deadline, 0 once it has passed.
int msLeft(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// False when the deadline passed before both pipes were closed.
bool drain(Pipe& out, Pipe& err, RunResult& result,
           const std::optional<Clock::time_point>& deadline) {
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    char buffer[4096];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const int ready = ::poll(fds, 2, msLeft(deadline));
        if (ready == 0) return false;
        if (ready < 0) {
            if (errno == EINTR) continue;
            return true;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
            }
        }
    }
    return true;
}

// Waits for the child until the deadline; false when it still runs then.
bool awaitExit(pid_t pid, const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return true;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return true;  // cannot watch it: the blocking wait follows
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, msLeft(deadline));
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready != 0;
}

int statusFromWait(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

RunResult runUntil(const std::vector<std::string>& argv, const RunOptions& options,
                   std::optional<Clock::time_point> deadline) {
    RunResult result;
    auto prepared = detail::prepareExec(argv, &result.error);
    if (!prepared) return result;
    const detail::ExecImage& image = *prepared;
    const std::string path = image.path();

    Pipe out, err, status;
    if (!out.open() || !err.open() || !status.open()) {
        result.error = "pipe: " + detail::errnoText(errno);
        return result;
    }
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        result.error = "/dev/null: " + detail::errnoText(errno);
        return result;
    }
    int outFd = childOutputFd(options.out, out, devNull);
    int errFd = childOutputFd(options.err, err, devNull);

    pid_t pid = ::fork();
    if (pid < 0) {
        result.error = "fork: " + detail::errnoText(errno);
        ::close(devNull);
        return result;
    }
    if (pid == 0) {
        ::dup2(devNull, 0);
        if (outFd >= 0) ::dup2(outFd, 1);
        if (errFd >= 0) ::dup2(errFd, 2);
        detail::childExec(image);
        int error = errno;
        detail::writeAll(status.write, &error, sizeof error);
        ::_exit(127);
    }
    ::close(devNull);
    out.closeWrite();
    err.closeWrite();
    status.closeWrite();
    if (!drain(out, err, result, deadline) || !awaitExit(pid, deadline)) {
        ::kill(pid, SIGKILL);
        result.timedOut = true;
    }

    int execError = 0;
    ssize_t n;
    do {
        n = ::read(status.read, &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);

    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof execError)) {
        result.error = path + ": " + detail::errnoText(execError);
        return result;
    }
    result.launched = true;
    result.exitStatus = statusFromWait(waitStatus);
    return result;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
    return runUntil(argv, options, std::nullopt);
}

RunResult run(const std::vector<std::string>& argv, const RunOptions& options,
              std::chrono::milliseconds timeout) {
    return runUntil(argv, options, Clock::now() + timeout);
}

}  // namespace qan::process
