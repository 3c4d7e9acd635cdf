#pragma once
// The system log: one line on standard error per message, written with a single write so
// lines of concurrent writers stay whole.

#include <string_view>

namespace ghos {

void printConsoleLine(std::string_view line);

}  // namespace ghos
