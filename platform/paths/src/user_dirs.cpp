#include "user_dirs.h"

#include <fstream>
#include <string>

namespace qan::paths {
namespace fs = std::filesystem;

UserDirEntry userDirEntry(UserDir which) {
    switch (which) {
        case UserDir::Desktop:
            return {"XDG_DESKTOP_DIR", "Desktop"};
        case UserDir::Downloads:
            return {"XDG_DOWNLOAD_DIR", "Downloads"};
        case UserDir::Pictures:
            return {"XDG_PICTURES_DIR", "Pictures"};
        case UserDir::Movies:
            return {"XDG_VIDEOS_DIR", "Movies"};
        case UserDir::Documents:
            return {"XDG_DOCUMENTS_DIR", "Documents"};
    }
    return {"XDG_DESKTOP_DIR", "Desktop"};
}

namespace {

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The shell-quoted value: only double quotes and backslash escapes are used by the format.
std::optional<std::string> unquote(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            out += value[++i];
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

std::optional<fs::path> readUserDir(const fs::path& file, std::string_view key,
                                    const fs::path& home) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::optional<fs::path> result;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        const auto eq = text.find('=');
        if (eq == std::string_view::npos || trim(text.substr(0, eq)) != key) continue;
        const auto value = unquote(trim(text.substr(eq + 1)));
        if (!value) continue;
        constexpr std::string_view kHome = "$HOME";
        if (value->rfind(kHome, 0) == 0 &&
            (value->size() == kHome.size() || (*value)[kHome.size()] == '/')) {
            const std::string rest = value->substr(kHome.size());
            result = rest.empty() || rest == "/" ? home : home / rest.substr(1);
        } else if (!value->empty() && value->front() == '/') {
            result = fs::path(*value);
        }
        // Later lines override earlier ones, as when the shell sources the file.
    }
    return result;
}

}  // namespace qan::paths
