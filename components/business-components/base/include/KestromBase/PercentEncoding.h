#pragma once
// Percent-encoding of URL parts.
//
//   kestrom::percentEncoded("a b&c")            // "a%20b%26c"
//   kestrom::percentEncoded("/x y", "-._~/")     // "/x%20y"
//
// ASCII letters and digits and the characters in `keep` stay as they are; every other byte,
// each byte of a UTF-8 sequence included, becomes "%XX" with upper-case hex digits. The result
// does not depend on the process's locale.

#include <string>
#include <string_view>

namespace kestrom {

// The characters RFC 3986 calls unreserved, besides letters and digits.
inline constexpr std::string_view kUnreservedPunctuation = "-._~";

std::string percentEncoded(std::string_view text, std::string_view keep = kUnreservedPunctuation);

}  // namespace kestrom
