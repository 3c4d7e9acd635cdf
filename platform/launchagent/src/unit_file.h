#pragma once
// The systemd user unit that stands for a launch job.

#include <optional>
#include <string>

#include "job.h"

namespace qan::launchagent::detail {

std::string unitName(const std::string& label);

// Empty (with `error` set) when the job cannot be expressed safely: a relative program path,
// or a control character in any argument or path.
std::optional<std::string> renderUnit(const Job& job, std::string* error);

}  // namespace qan::launchagent::detail
