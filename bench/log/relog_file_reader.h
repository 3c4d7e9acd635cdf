#pragma once
// Reads relog log files back as text, so the benchmark can count what really reached disk:
// sync blocks as they are, async blocks deciphered (with the server private key when they were
// written with a key) and inflated (zlib) or decompressed (zstd). Damaged bytes between blocks are
// skipped.
//
//   std::string text;
//   if (qan::bench::ReadRelogFile(path, server_private_key, text)) count records in text;

#include <cstdint>
#include <filesystem>
#include <string>

namespace qan::bench {

// server_private_key: 32 bytes, or null when the files were written without a key. False when
// the file cannot be read or holds a block this reader cannot decode; text then holds what was
// decoded before it.
bool ReadRelogFile(const std::filesystem::path& path, const uint8_t* server_private_key,
                   std::string& text);

}  // namespace qan::bench
