#include "qan/process/detached.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "spawn_support.h"

namespace qan::process {

namespace {

// What the intermediate child and the service process tell the starter through the
// close-on-exec pipe. End of file after a Started record means the exec succeeded.
enum class Stage : int { Started, Fork, OpenStdout, OpenStderr, Exec };

struct Report {
    Stage stage;
    int value;  // the pid for Started, errno otherwise
};

const char* stageText(Stage stage) {
    switch (stage) {
        case Stage::Fork:
            return "fork";
        case Stage::OpenStdout:
            return "standard output file";
        case Stage::OpenStderr:
            return "standard error file";
        case Stage::Exec:
            return "exec";
        case Stage::Started:
            break;
    }
    return "start";
}

[[noreturn]] void fail(int fd, Stage stage) {
    Report report{stage, errno};
    detail::writeAll(fd, &report, sizeof report);
    ::_exit(127);
}

int openOutput(const std::string& path, int fd, Stage stage) {
    int out = path.empty() ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                           : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out < 0) fail(fd, stage);
    return out;
}

}  // namespace

DetachedResult startDetached(const std::vector<std::string>& argv, const DetachedOptions& options) {
    DetachedResult result;
    auto prepared = detail::prepareExec(argv, &result.error);
    if (!prepared) return result;
    const detail::ExecImage& image = *prepared;
    const std::string path = image.path();
    const std::string stdoutPath = options.stdoutFile.string();
    const std::string stderrPath = options.stderrFile.string();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.error = "pipe: " + detail::errnoText(errno);
        return result;
    }
    pid_t middle = ::fork();
    if (middle < 0) {
        result.error = "fork: " + detail::errnoText(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (middle == 0) {
        ::close(fds[0]);
        ::setsid();
        pid_t service = ::fork();
        if (service < 0) fail(fds[1], Stage::Fork);
        if (service == 0) {
            int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            int out = openOutput(stdoutPath, fds[1], Stage::OpenStdout);
            int err = openOutput(stderrPath, fds[1], Stage::OpenStderr);
            if (in >= 0) ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            detail::childExec(image);
            fail(fds[1], Stage::Exec);
        }
        Report started{Stage::Started, service};
        detail::writeAll(fds[1], &started, sizeof started);
        ::_exit(0);
    }
    ::close(fds[1]);

    Report report{};
    bool haveStarted = false;
    bool failed = false;
    while (true) {
        ssize_t n = ::read(fds[0], &report, sizeof report);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof report)) break;
        if (report.stage == Stage::Started) {
            haveStarted = true;
            result.pid = report.value;
        } else {
            failed = true;
            result.error =
                std::string(stageText(report.stage)) + ": " + detail::errnoText(report.value);
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    result.ok = haveStarted && !failed;
    if (!result.ok) {
        if (result.error.empty()) result.error = "the starter ended before reporting";
        result.error = path + ": " + result.error;
        result.pid = -1;
    }
    return result;
}

}  // namespace qan::process
