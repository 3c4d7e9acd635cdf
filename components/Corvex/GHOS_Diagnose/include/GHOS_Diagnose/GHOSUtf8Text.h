#pragma once
// Shortening of a message that has no valid UTF-8 form, the way the log writer has always
// done it: keep the text up to the end of its first multi-unit character sequence (one that
// takes two or more UTF-16 units: a character outside the basic plane, or a character with
// combining marks), or nothing when it has none.

#include <string>
#include <string_view>

namespace ghos {

bool isValidUtf8(std::string_view text);
std::string truncateEmojiUnicodeForRawString(std::string_view text);

}  // namespace ghos
