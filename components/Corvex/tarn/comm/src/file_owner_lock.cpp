#include "tarn/comm/file_owner_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileOwnerLock::~FileOwnerLock() { Release(); }

FileOwnerLock::Result FileOwnerLock::TryTake(const std::string& path) {
    Release();
    if (path.empty()) return kFailed;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kFailed;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held_elsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return held_elsewhere ? kHeldElsewhere : kFailed;
    }
    fd_ = fd;
    return kTaken;
}

void FileOwnerLock::Release() {
    if (fd_ < 0) return;
    // Closing the only descriptor of the open file description drops the lock.
    ::close(fd_);
    fd_ = -1;
}
