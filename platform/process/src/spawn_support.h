#pragma once
// What run() and startDetached() share: finding the executable and preparing, before fork(),
// everything the child needs, so the child only makes async-signal-safe calls.

#include <memory>
#include <string>
#include <vector>

namespace qan::process::detail {

// argv[0] itself when it holds a slash, else the first executable match on PATH. Empty (with
// `error` set) when there is none.
std::string resolveExecutable(const std::string& name, std::string* error);

class ExecImage;
// The image for `argv`, or null (with `error` set) when argv is empty or its program unknown.
std::unique_ptr<ExecImage> prepareExec(const std::vector<std::string>& argv, std::string* error);

// Argument and environment vectors as execve() takes them, owned by this object.
class ExecImage {
  public:
    ExecImage(std::string path, const std::vector<std::string>& argv);
    ExecImage(const ExecImage&) = delete;
    ExecImage& operator=(const ExecImage&) = delete;
    const char* path() const { return path_.c_str(); }
    char* const* argv() const { return argvPtrs_.data(); }

  private:
    std::string path_;
    std::vector<std::string> argv_;
    std::vector<char*> argvPtrs_;
};

// In the child after fork(): default signal handling and mask, every inherited descriptor
// from 3 up marked close-on-exec, then execve(). Returns only on failure, with errno set.
void childExec(const ExecImage& image);

// Writes all of `data` to `fd`, retrying on EINTR; async-signal-safe.
void writeAll(int fd, const void* data, unsigned long size);

std::string errnoText(int error);

}  // namespace qan::process::detail
