#pragma once
// Ids of the report session.

#include <string>

namespace report {

// A fresh random UUID in upper-case text form.
std::string makeUpperCaseUUID();

}  // namespace report
