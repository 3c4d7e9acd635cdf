#pragma once
// "file://" URLs as the file chores accept them.

#include <string>
#include <string_view>

namespace kestrom::detail {

// The URL's path with percent escapes decoded for a "file://" URL; any other text unchanged.
std::string plainPathFromFileUrl(std::string_view pathOrUrl);

}  // namespace kestrom::detail
