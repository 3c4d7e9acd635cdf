#pragma once
// Small readers for the text files of /proc, /sys and /etc that system facts come from.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrom::sysinfo {

// The whole file (at most 4 MiB); nothing when it cannot be read.
std::optional<std::string> readFactFile(const std::filesystem::path& file);
// The file's text without surrounding blanks and line ends; nothing when unreadable or empty.
std::optional<std::string> readFactValue(const std::filesystem::path& file);
// A number written in decimal, or in hexadecimal with "0x"; nothing for anything else.
std::optional<uint64_t> parseNumber(std::string_view text);
std::optional<uint64_t> readFactNumber(const std::filesystem::path& file);
std::string trim(std::string_view text);
// "key<sep>value" lines; the first occurrence of a key wins.
std::map<std::string, std::string> parseKeyValueLines(std::string_view text, char separator);
// The entries of a folder sorted by name; none when it cannot be listed.
std::vector<std::filesystem::path> sortedEntries(const std::filesystem::path& folder);

}  // namespace kestrom::sysinfo
