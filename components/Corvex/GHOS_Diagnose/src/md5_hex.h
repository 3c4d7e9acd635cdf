#pragma once
// Lower-case hexadecimal MD5 digest of a text's bytes.

#include <string>
#include <string_view>

namespace ghos {

std::string md5HexDigest(std::string_view text);

}  // namespace ghos
