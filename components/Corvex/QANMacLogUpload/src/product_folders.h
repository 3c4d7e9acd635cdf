#pragma once
// Where the log upload may take files from.

#include <filesystem>
#include <string>

namespace qanlogupload {

inline constexpr char kProductId[] = "com.velmora.qanmac";

// True when the path, with every symbolic link resolved, lies in the product's Logs folder or
// in one of its "com.velmora.qanmac*" folders under Caches or Application Support.
bool isInsideProductFolders(const std::filesystem::path& path);

// True for a regular file of this user that is not a symbolic link, checked on the opened file
// (for files in folders other users can write to, such as the temporary folder).
bool isOwnedRegularFileNoFollow(const std::filesystem::path& path);

// The pack folder of the log-diagnosis service, ending with "/".
std::string createSafeTempDirectory();

}  // namespace qanlogupload
