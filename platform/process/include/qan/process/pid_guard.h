#pragma once
// Stops a process by its pid when the guard goes out of scope: SIGTERM, a short grace period,
// then SIGKILL. A child of the caller is also reaped.
//
//   auto started = qan::process::startDetached({exe});
//   qan::process::PidGuard guard(started.pid);   // stopped at the end, also on early return

#include <sys/types.h>

namespace qan::process {

class PidGuard {
  public:
    explicit PidGuard(pid_t pid = -1) : pid_(pid) {}
    ~PidGuard() { stop(); }
    PidGuard(const PidGuard&) = delete;
    PidGuard& operator=(const PidGuard&) = delete;

    void reset(pid_t pid) {
        stop();
        pid_ = pid;
    }
    pid_t pid() const { return pid_; }
    void stop();

  private:
    pid_t pid_;
};

}  // namespace qan::process
