#pragma once
// Copies an app bundle's folder tree: folders, regular files (with their permission bits) and
// symbolic links as links, never following one. Anything else (a device, a socket, a pipe)
// fails the copy, and so does a target that already exists or lies inside the source.
//
//   std::string error;
//   if (!copyBundleTree(source, stagingTarget, error)) report(error);
//
// A failed copy may leave a partial target: callers copy beside the final place and remove it.

#include <filesystem>
#include <string>

[[nodiscard]] bool copyBundleTree(const std::filesystem::path& source,
                                  const std::filesystem::path& target, std::string& error);
