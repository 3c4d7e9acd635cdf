#include "tessel/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tessel/TesselLog.h"

namespace tessel {
namespace {

int openMode(OpenFlag flag) {
    int mode = 0;
    const bool read = hasFlag(flag, OpenFlag::ReadOnly);
    const bool write = hasFlag(flag, OpenFlag::WriteOnly);
    if (read && write) {
        mode = O_RDWR;
    } else if (write) {
        mode = O_WRONLY;
    } else {
        mode = O_RDONLY;
    }
    if (hasFlag(flag, OpenFlag::Create)) mode |= O_CREAT;
    if (hasFlag(flag, OpenFlag::Exclusive)) mode |= O_EXCL;
    if (hasFlag(flag, OpenFlag::Truncate)) mode |= O_TRUNC;
    return mode | O_CLOEXEC;
}

}  // namespace

File::File(std::string path, OpenFlag flag) : m_path(std::move(path)), m_flag(flag) { open(); }

File::~File() { close(); }

bool File::open() {
    if (isFileValid()) {
        return true;
    }
    m_fd = ::open(m_path.c_str(), openMode(m_flag), S_IRWXU);
    if (!isFileValid()) {
        TesselError("fail to open [%s], flag 0x%x, %d(%s)", m_path.c_str(),
                    static_cast<uint32_t>(m_flag), errno, strerror(errno));
        return false;
    }
    TesselInfo("open fd[%d], flag 0x%x, %s", m_fd, static_cast<uint32_t>(m_flag), m_path.c_str());
    return true;
}

void File::close() {
    if (!isFileValid()) {
        return;
    }
    TesselInfo("closing fd[%d], %s", m_fd, m_path.c_str());
    if (::close(m_fd) == 0) {
        m_fd = -1;
    } else {
        TesselError("fail to close [%s], %d(%s)", m_path.c_str(), errno, strerror(errno));
    }
}

size_t File::getActualFileSize() const {
    size_t size = 0;
    if (isFileValid()) {
        getFileSize(m_fd, size);
        return size;
    }
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        getFileSize(fd, size);
        ::close(fd);
    }
    return size;
}

bool getFileSize(int fd, size_t& size) {
    const off_t current = lseek(fd, 0, SEEK_CUR);
    if (current < 0) {
        return false;
    }
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) {
        return false;
    }
    if (lseek(fd, current, SEEK_SET) < 0) {
        return false;
    }
    size = static_cast<size_t>(end);
    return true;
}

size_t getPageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace tessel
