#pragma once
// Zip archives of log files, optionally with AES-256 encrypted entries.
//
//   std::string error;
//   bool ok = GHZipArchive::createFromDirectoryContents("/x/log.zip", "/x/work", "secret",
//       [](size_t done, size_t total) { show(done, total); }, &error);
//
// Only regular files become entries; symbolic links and special files are skipped, so an
// archive never carries anything from outside the folder it was made from. The archive appears
// at its path only when it was written completely.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class GHZipArchive {
  public:
    // Called with the number of entries written so far and the number in all.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;
    // (entry name inside the archive, source file)
    using Entries = std::vector<std::pair<std::string, std::string>>;

    // Entries are the files below `directory` at any depth, named relative to it.
    static bool createFromDirectoryContents(const std::string& zipPath,
                                            const std::string& directory,
                                            const std::optional<std::string>& password,
                                            const Progress& progress, std::string* error);
    static bool createFromEntries(const std::string& zipPath, const Entries& entries,
                                  const std::optional<std::string>& password,
                                  const Progress& progress, std::string* error);
};
