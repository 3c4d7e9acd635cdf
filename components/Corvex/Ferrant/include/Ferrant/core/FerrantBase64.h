#pragma once
// Base64 of request and answer bodies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrant {

// Standard alphabet with padding, no line breaks.
std::string ferrant_base64_encode_data(const std::vector<uint8_t>& data);
// None for none or empty text; characters outside the alphabet (line breaks, carriage returns,
// blanks) are skipped; none when what remains is not base64.
std::optional<std::vector<uint8_t>> ferrant_base64_decode(const std::optional<std::string>& text);

}  // namespace ferrant
