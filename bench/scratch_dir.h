#pragma once
// A fresh folder under qan::paths::tmp() for one benchmark run, removed with everything in
// it when the object goes away.
//
//   qan::bench::ScratchDir dir("relog");
//   if (!dir.ok()) { ... }
//   write files below dir.path() ...
//   uint64_t bytes = dir.fileBytes({".mmap3"});   // regular files, suffixes left out

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "qan/paths/paths.h"

namespace qan::bench {

// Calls visit for each regular file below dir (links not followed); false when the folder could
// not be walked completely.
inline bool ForEachFile(const std::filesystem::path& dir,
                        const std::function<void(const std::filesystem::directory_entry&)>& visit) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(dir, ec);
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
            visit(*it);
        }
    }
    return !ec;
}

class ScratchDir {
  public:
    explicit ScratchDir(const std::string& tag) {
        std::string pattern = (qan::paths::tmp() / ("qan-bench-" + tag + ".XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

    // Sum of the sizes of the regular files below the folder (links not followed), leaving out
    // files whose name ends in one of the given suffixes.
    uint64_t fileBytes(const std::vector<std::string>& skip_suffixes = {}) const {
        uint64_t total = 0;
        ForEachFile(path_, [&](const std::filesystem::directory_entry& file) {
            std::error_code ec;
            const auto size = file.file_size(ec);
            if (!ec && !hasSuffix(file.path(), skip_suffixes)) {
                total += size;
            }
        });
        return total;
    }

  private:
    static bool hasSuffix(const std::filesystem::path& file,
                          const std::vector<std::string>& suffixes) {
        const std::string name = file.filename().string();
        for (const auto& suffix : suffixes) {
            if (name.ends_with(suffix)) {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path path_;
};

}  // namespace qan::bench
