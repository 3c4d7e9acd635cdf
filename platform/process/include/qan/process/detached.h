#pragma once
// Starts a program that outlives its starter: double fork and setsid, so it has no
// controlling terminal and is never a child of the caller. The intermediate child is reaped
// before startDetached returns.
//
//   auto r = qan::process::startDetached({exe}, {.stdoutFile = log, .stderrFile = errLog});
//   if (!r.ok) report(r.error);
//   else remember(r.pid);
//
// Output files are opened for appending (created 0644 when missing); an empty path means
// /dev/null. Standard input is always /dev/null.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qan::process {

struct DetachedOptions {
    std::filesystem::path stdoutFile;
    std::filesystem::path stderrFile;
};

struct DetachedResult {
    bool ok = false;
    pid_t pid = -1;
    std::string error;
};

DetachedResult startDetached(const std::vector<std::string>& argv,
                             const DetachedOptions& options = {});

}  // namespace qan::process
