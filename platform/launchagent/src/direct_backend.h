#pragma once

#include "backend.h"

namespace qan::launchagent::detail {

class DirectBackend final : public ServiceBackend {
  public:
    process::RunResult bootstrap(const Job& job) override;
    process::RunResult kickstart(const std::string& label) override;
    process::RunResult bootout(const std::string& label) override;
    process::RunResult enable(const std::string& label) override;
    process::RunResult print(const std::string& label) override;
};

}  // namespace qan::launchagent::detail
