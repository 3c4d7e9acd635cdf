#pragma once
// Small text helpers of the app helpers.

#include <string>

namespace apps {

// Without leading and trailing white space and line ends.
std::string trimmed(const std::string& text);

}  // namespace apps
