#pragma once
// The folder the per-app shortcut bundles live in.

#include <filesystem>

namespace servalo::helpers {

// <applications>/VelmoraQandor when the applications folder is writable by this user, else
// <home>/Applications/VelmoraQandor; computed on first use and kept for the process's life.
const std::filesystem::path& QANCurrentUserShortcutRootPath();

// The same choice, made afresh.
std::filesystem::path shortcutRootFor(const std::filesystem::path& applications,
                                      const std::filesystem::path& home);

}  // namespace servalo::helpers
