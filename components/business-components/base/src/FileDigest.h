#pragma once
// Streaming digests of files and byte ranges, as lower-case hexadecimal text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrom::detail {

enum class DigestKind { Md5, Sha256 };

std::string hexDigest(DigestKind kind, std::string_view bytes);

// Reads `pieceSize` bytes at a time; std::nullopt when the file cannot be opened or read.
std::optional<std::string> hexDigestOfFile(DigestKind kind, const std::string& path,
                                           std::size_t pieceSize);

}  // namespace kestrom::detail
