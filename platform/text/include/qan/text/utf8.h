#pragma once
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut
// short.
//
//   if (!qan::text::isValidUtf8(message)) message = repaired(message);

#include <string_view>

namespace qan::text {

bool isValidUtf8(std::string_view text);

}  // namespace qan::text
