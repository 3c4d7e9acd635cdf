#pragma once
// The backend settings' log lines (tag "BackendSettings"): each distinct line once per
// process, as programs consult the file from several places.

#include <cstdint>
#include <string>

namespace corvex::backend {

void logOnce(int32_t level, const std::string& line);

}  // namespace corvex::backend
