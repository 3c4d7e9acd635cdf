#include "FileUrl.h"

namespace kestrom::detail {
namespace {

constexpr std::string_view kFileScheme = "file://";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string plainPathFromFileUrl(std::string_view pathOrUrl) {
    if (pathOrUrl.substr(0, kFileScheme.size()) != kFileScheme) return std::string(pathOrUrl);
    std::string_view rest = pathOrUrl.substr(kFileScheme.size());
    // "file://host/path": the path starts at the first "/" after the authority.
    const std::size_t slash = rest.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    const std::size_t end = rest.find_first_of("?#");
    if (end != std::string_view::npos) rest = rest.substr(0, end);

    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size()) {
            const int high = hexValue(rest[i + 1]);
            const int low = hexValue(rest[i + 2]);
            // "%00" stays as written: a NUL would cut the path short at the system call.
            if (high >= 0 && low >= 0 && high * 16 + low != 0) {
                path.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        path.push_back(rest[i]);
    }
    return path;
}

}  // namespace kestrom::detail
