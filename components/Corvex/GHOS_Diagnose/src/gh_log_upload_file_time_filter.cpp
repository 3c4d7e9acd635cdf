#include <fcntl.h>
#include <sys/stat.h>

#include "GHOS_Diagnose/GHLogUploadFileTimeFilter.h"

bool GHLogUploadFileTimeFilter::matchesCreationTime(double creationTime) const {
    if (startTime_ == 0 && endTime_ == 0) return true;
    return creationTime >= startTime_ && creationTime <= endTime_;
}

bool GHLogUploadFileTimeFilter::matchesPath(const std::string& path) const {
    if (startTime_ == 0 && endTime_ == 0) return true;
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &sx) != 0) {
        return false;
    }
    const auto created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    return matchesCreationTime(static_cast<double>(created));
}
