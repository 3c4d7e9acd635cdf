#include "log_file_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

namespace ghos {

std::vector<FoundFile> findFiles(const std::filesystem::path& directory) {
    std::vector<FoundFile> found;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        directory, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct statx sx {};
        if (statx(AT_FDCWD, it->path().c_str(), AT_SYMLINK_NOFOLLOW,
                  STATX_TYPE | STATX_MTIME | STATX_BTIME | STATX_SIZE, &sx) != 0) {
            continue;
        }
        if (!S_ISREG(sx.stx_mode)) continue;
        FoundFile file;
        file.path = it->path();
        file.modificationTime = static_cast<time_t>(sx.stx_mtime.tv_sec);
        file.creationTime = (sx.stx_mask & STATX_BTIME) ? static_cast<time_t>(sx.stx_btime.tv_sec)
                                                        : file.modificationTime;
        file.size = sx.stx_size;
        found.push_back(std::move(file));
    }
    return found;
}

bool isMmapCacheFile(const std::filesystem::path& path) {
    return path.extension().string().rfind(".mmap", 0) == 0;
}

}  // namespace ghos
