#pragma once
// Converting between Dictionary and the XML property-list text.

#include <string>
#include <string_view>

#include "qan/defaults/value.h"

namespace qan::defaults {

// On failure returns false and sets `error`.
bool decodePlist(std::string_view xml, Dictionary& out, std::string& error);
bool encodePlist(const Dictionary& values, std::string& xml, std::string& error);

}  // namespace qan::defaults
