#pragma once
// Puts a copy of a folder in place of another without ever leaving a half-written target:
// the copy is made in a hidden sibling of the target and swapped in by rename, so a failed
// copy leaves the old target as it was.
//
//   std::string error;
//   if (!replaceFolder(downloaded, engineImage, error)) log(error);

#include <filesystem>
#include <string>

namespace servalo::handler {

// Copies `source` (a folder, recursively; symbolic links copied as links, or a single file)
// over `target`, creating the target's missing parents. On failure `error` holds a log-ready
// text and the target is unchanged.
bool replaceFolder(const std::filesystem::path& source, const std::filesystem::path& target,
                   std::string& error);

}  // namespace servalo::handler
