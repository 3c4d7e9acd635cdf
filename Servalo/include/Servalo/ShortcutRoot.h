#pragma once
// The folder the per-app shortcut bundles live in.

#include <filesystem>

namespace servalo {

// <applications>/VelmoraQandor when this user can write the applications folder (or create it,
// while it does not exist yet), else <home>/Applications/VelmoraQandor; computed on first use
// and kept for the process's life.
const std::filesystem::path& QANCurrentUserShortcutRootPath();

// The same choice, made afresh.
std::filesystem::path shortcutRootFor(const std::filesystem::path& applications,
                                      const std::filesystem::path& home);

}  // namespace servalo
