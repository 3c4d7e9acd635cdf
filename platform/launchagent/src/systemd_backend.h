#pragma once

#include "backend.h"

namespace qan::launchagent::detail {

class SystemdBackend final : public ServiceBackend {
  public:
    explicit SystemdBackend(std::string systemctl) : systemctl_(std::move(systemctl)) {}
    process::RunResult bootstrap(const Job& job) override;
    process::RunResult kickstart(const std::string& label) override;
    process::RunResult bootout(const std::string& label) override;
    process::RunResult enable(const std::string& label) override;
    process::RunResult print(const std::string& label) override;

  private:
    process::RunResult systemctl(std::vector<std::string> args) const;
    std::string systemctl_;
};

// Whether `systemctl --user` reaches a running user manager.
bool userManagerRuns(const std::string& systemctl);

}  // namespace qan::launchagent::detail
