#pragma once
// Runs a program from an argument vector with its standard output captured and standard error
// discarded, for at most a given time; a program still running then is ended.

#include <chrono>
#include <string>
#include <vector>

#include "KestromApps/GlimbraHelper.h"

namespace apps {

GlimbraHelper::ProbeResult runWithTimeout(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds timeout);

}  // namespace apps
