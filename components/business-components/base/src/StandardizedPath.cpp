#include "StandardizedPath.h"

#include <filesystem>

#include "qan/paths/paths.h"

namespace kestrom::detail {

std::string standardizedPath(const std::string& path) {
    std::string expanded = path;
    if (expanded == "~" || expanded.rfind("~/", 0) == 0) {
        expanded = qan::paths::home().string() + expanded.substr(1);
    }
    std::string normal = std::filesystem::path(expanded).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

}  // namespace kestrom::detail
