#pragma once
// Small text helpers of the app helpers.

#include <string>
#include <string_view>

namespace apps {

// Without leading and trailing white space and line ends.
std::string trimmed(const std::string& text);

// Letters, digits and the characters in `keep` stay; every other byte becomes "%XX".
std::string percentEscaped(const std::string& text, std::string_view keep);

}  // namespace apps
