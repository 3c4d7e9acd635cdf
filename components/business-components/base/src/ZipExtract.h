#pragma once
// Unpacking a zip archive without letting any entry land outside the destination.

#include <filesystem>
#include <string>

namespace kestrom::detail {

// Unpacks into a scratch folder inside `destination`, then moves the result into place
// (folders merge, other items are replaced). Entry names that are absolute or hold "..", and
// links whose targets resolve outside the destination, fail the whole archive. On failure
// `failure` says why and the destination is as it was.
bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                std::string& failure);

}  // namespace kestrom::detail
