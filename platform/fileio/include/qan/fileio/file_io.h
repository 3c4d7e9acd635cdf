#pragma once
// Whole-file reads and atomic replacement, for every small file the product keeps (records,
// property lists, digests).
//
//   std::string text, error;
//   if (qan::fileio::readWholeFile(path, text, error) == qan::fileio::ReadOutcome::Failed) ...
//   if (!qan::fileio::writeFileAtomically(path, text, error)) report(error);

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qan::fileio {

enum class ReadOutcome { Read, Missing, Failed };

// Files above this size are refused rather than read into memory.
inline constexpr std::size_t kMaxFileBytes = 64u << 20;

// Reads a regular file whole; anything else (a folder, a device, an over-large file) fails.
[[nodiscard]] ReadOutcome readWholeFile(const std::filesystem::path& file, std::string& out,
                                        std::string& error);

struct AtomicWriteOptions {
    mode_t mode = 0600;
    // Create the missing folders above the file; when false a missing folder is an error.
    bool createFolder = true;
};

// Writes a temporary file in the same folder, flushes it to disk and renames it over `file`.
// On failure the old file is untouched and no temporary is left.
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                       std::string& error, AtomicWriteOptions options = {});

}  // namespace qan::fileio
