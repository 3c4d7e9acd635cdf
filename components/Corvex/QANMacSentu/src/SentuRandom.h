#pragma once
// Identifier texts made from the kernel's random source.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qan::sentu {

// Lower-case hex of `bytes` random bytes; nothing when the random source fails.
std::optional<std::string> randomHex(std::size_t bytes);
// A random version-4 UUID, lower case (36 characters).
std::optional<std::string> randomUuid();

// Lower-case hex of the bytes.
std::string toHex(const uint8_t* data, std::size_t size);

bool isHex(const std::string& text, std::size_t length);
bool isUuid(const std::string& text);

}  // namespace qan::sentu
