#pragma once
// Whole-file reads and atomic replacement.

#include <filesystem>
#include <string>
#include <string_view>

namespace qan::defaults {

enum class ReadOutcome { Read, Missing, Failed };

// Files above this size are refused rather than read into memory.
inline constexpr std::size_t kMaxFileBytes = 64u << 20;

ReadOutcome readWholeFile(const std::filesystem::path& file, std::string& out, std::string& error);

// Writes a temporary file in the same folder (creating the folder), flushes it to disk and
// renames it over `file`. On failure the old file is untouched and no temporary is left.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string& error);

}  // namespace qan::defaults
