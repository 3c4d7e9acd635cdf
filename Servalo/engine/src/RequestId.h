#pragma once
// Request ids of the service's own requests.

#include <string>

namespace servalo::engine {

// A fresh random (version 4) UUID in its upper-case 36-character text form.
std::string makeUpperCaseUuid();

}  // namespace servalo::engine
