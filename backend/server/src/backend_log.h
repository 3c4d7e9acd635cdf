#pragma once
// The stand-in's log: one line per event on standard error. Callers never pass tokens, keys
// or request bodies.

#include <string>

namespace qan_backend {

void backendLog(const std::string& line);

}  // namespace qan_backend
