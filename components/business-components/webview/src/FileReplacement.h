#pragma once
// Putting a finished file in its place without ever leaving a half-written one there.

#include <filesystem>
#include <string>

namespace kestrom::webview {

// Moves `source` over `target` with one rename; when the two lie on different file systems the
// file is first copied to a temporary file beside `target`, flushed, and renamed from there.
// On failure `target` is as it was, no temporary is left and `error` says why; `source` stays.
bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 std::string& error);

}  // namespace kestrom::webview
