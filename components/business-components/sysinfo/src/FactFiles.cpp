#include "FactFiles.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kestrom::sysinfo {

namespace {
constexpr std::size_t kMaxFactFileBytes = 4u << 20;
}

std::optional<std::string> readFactFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[8192];
    // /proc and /sys files report a size of 0 or 4096, so the size is learnt by reading.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxFactFileBytes) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return text;
}

std::string trim(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> readFactValue(const std::filesystem::path& file) {
    auto text = readFactFile(file);
    if (!text) return std::nullopt;
    auto value = trim(*text);
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<uint64_t> parseNumber(std::string_view text) {
    std::string value = trim(text);
    int base = 10;
    std::string_view digits = value;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    if (digits.empty()) return std::nullopt;
    uint64_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

std::optional<uint64_t> readFactNumber(const std::filesystem::path& file) {
    auto text = readFactValue(file);
    if (!text) return std::nullopt;
    return parseNumber(*text);
}

std::map<std::string, std::string> parseKeyValueLines(std::string_view text, char separator) {
    std::map<std::string, std::string> values;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        auto at = line.find(separator);
        if (at == std::string::npos) continue;
        values.emplace(trim(line.substr(0, at)), trim(line.substr(at + 1)));
    }
    return values;
}

std::vector<std::filesystem::path> sortedEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace kestrom::sysinfo
