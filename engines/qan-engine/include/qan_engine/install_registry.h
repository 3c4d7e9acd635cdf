#pragma once
// The stand-in engine's record of installed apps: one JSON file, rewritten whole and atomically
// (temporary file beside it, then rename) on every change.
//
//   qan_engine::InstallRegistry registry(dataDir / "installs.json");
//   if (!registry.load()) log(registry.error());    // unreadable: changes are refused
//   registry.put(app);                                // false (with error()) when not written
//
// A file that cannot be read or parsed is never overwritten: the registry stays unusable and
// every change is refused, so a damaged record is kept for someone to look at.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qan_engine/installed_app.h"

namespace qan_engine {

class InstallRegistry {
  public:
    explicit InstallRegistry(std::filesystem::path file);

    // True when the file was read or does not exist yet.
    bool load();
    bool usable() const;
    std::string error() const;

    std::optional<InstalledApp> find(const std::string& packageName) const;
    std::vector<InstalledApp> apps() const;
    // Adds or replaces the app of the same package name.
    bool put(const InstalledApp& app);
    // False when the app is absent (error() says so) or the file cannot be written.
    bool remove(const std::string& packageName);

  private:
    bool save(const std::vector<InstalledApp>& apps);

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::vector<InstalledApp> apps_;
    bool usable_ = false;
    std::string error_;
};

}  // namespace qan_engine
