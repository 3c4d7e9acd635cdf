#pragma once
// The facade's own diagnostics: one line on standard error, the stand-in for the system log.
// It does not go through the logger facade, which may itself keep its state in a store.

#include <string_view>

namespace qanmac_tessel {

void systemLog(std::string_view line);

}  // namespace qanmac_tessel
