#pragma once
// What a service manager does for each launchctl subcommand.

#include <string>

#include "job.h"
#include "qan/process/run.h"

namespace qan::launchagent::detail {

class ServiceBackend {
  public:
    virtual ~ServiceBackend() = default;
    virtual process::RunResult bootstrap(const Job& job) = 0;
    virtual process::RunResult kickstart(const std::string& label) = 0;
    virtual process::RunResult bootout(const std::string& label) = 0;
    virtual process::RunResult enable(const std::string& label) = 0;
    virtual process::RunResult print(const std::string& label) = 0;
};

// A finished request with `status` and `message` as its standard error.
process::RunResult finished(int status, std::string message = {});

}  // namespace qan::launchagent::detail
