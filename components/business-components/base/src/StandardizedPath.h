#pragma once
// Paths compared the way the product's path standardisation does it.

#include <string>

namespace kestrom::detail {

// "~" expanded to the home folder, "." and ".." components and doubled separators removed; no
// trailing separator (except for "/" itself).
std::string standardizedPath(const std::string& path);

}  // namespace kestrom::detail
