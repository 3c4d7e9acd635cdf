#include "tessel/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "tessel/File.h"
#include "tessel/MemoryFile.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

constexpr size_t kZeroBlockSize = 4096;

bool writeAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Copies all of `srcFD` over `dstFD` from offset 0 and cuts the target to the source's length:
// a clone where the file system shares extents, else an in-kernel copy, else read and write.
bool copyDescriptor(int srcFD, int dstFD) {
    struct stat srcStat {};
    if (fstat(srcFD, &srcStat) != 0) {
        return false;
    }
    if (ioctl(dstFD, FICLONE, srcFD) != 0) {
        const auto total = static_cast<size_t>(srcStat.st_size);
        loff_t inOffset = 0;
        loff_t outOffset = 0;
        bool inKernel = true;
        while (static_cast<size_t>(inOffset) < total) {
            const ssize_t copied = copy_file_range(srcFD, &inOffset, dstFD, &outOffset,
                                                   total - static_cast<size_t>(inOffset), 0);
            if (copied < 0 && errno == EINTR) continue;
            if (copied <= 0) {
                inKernel = false;
                break;
            }
        }
        if (!inKernel) {
            if (lseek(srcFD, 0, SEEK_SET) < 0 || lseek(dstFD, 0, SEEK_SET) < 0) {
                return false;
            }
            uint8_t block[64 * 1024];
            for (;;) {
                const ssize_t got = ::read(srcFD, block, sizeof(block));
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return false;
                if (got == 0) break;
                if (!writeAll(dstFD, block, static_cast<size_t>(got))) return false;
            }
        }
        if (ftruncate(dstFD, srcStat.st_size) != 0) {
            return false;
        }
    }
    return fchmod(dstFD, srcStat.st_mode & 07777) == 0;
}

std::string parentDirectory(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

WalkType entryKind(const std::string& path, unsigned char type) {
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode)) return WalkFile;
            if (S_ISDIR(st.st_mode)) return WalkFolder;
        }
        return static_cast<WalkType>(0);
    }
    if (type == DT_REG) return WalkFile;
    if (type == DT_DIR) return WalkFolder;
    return static_cast<WalkType>(0);
}

}  // namespace

bool isFileExist(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool mkPath(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        TesselWarning("%s", error.message().c_str());
        return false;
    }
    return true;
}

TesselBuffer readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        TesselWarning("fail to open %s: %s", path.c_str(), strerror(errno));
        return TesselBuffer();
    }
    TesselBuffer result;
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size > 0 && lseek(fd, 0, SEEK_SET) == 0) {
        TesselBuffer buffer(static_cast<size_t>(size));
        auto* out = static_cast<uint8_t*>(buffer.getPtr());
        size_t done = 0;
        while (done < buffer.length()) {
            const ssize_t got = ::read(fd, out + done, buffer.length() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        if (done == buffer.length()) {
            result = std::move(buffer);
        } else {
            TesselWarning("fail to read %s: %s", path.c_str(), strerror(errno));
        }
    } else if (size < 0) {
        TesselWarning("fail to read %s: %s", path.c_str(), strerror(errno));
    }
    ::close(fd);
    return result;
}

std::string absolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return path;
    }
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.string() : canonical.string();
}

void walkInDir(const std::string& dirPath, WalkType type,
               const std::function<void(const std::string& path, WalkType type)>& walker) {
    DIR* dir = opendir(dirPath.c_str());
    if (dir == nullptr) {
        TesselError("opendir failed: %d(%s), %s", errno, strerror(errno), dirPath.c_str());
        return;
    }
    const std::string prefix =
        (!dirPath.empty() && dirPath.back() == '/') ? dirPath : dirPath + "/";
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string child = prefix + name;
        const WalkType kind = entryKind(child, entry->d_type);
        if (kind != 0 && (type & kind) != 0) {
            walker(child, kind);
        }
    }
    closedir(dir);
}

bool deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        TesselError("fail to delete file [%s], %d (%s)", path.c_str(), errno, strerror(errno));
        return false;
    }
    return true;
}

bool writeFileParts(const std::string& path,
                    std::initializer_list<std::span<const uint8_t>> parts) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        TesselError("fail to open [%s] for writing, %s", path.c_str(), strerror(errno));
        return false;
    }
    bool written = true;
    for (const auto& part : parts) {
        written = written && writeAll(fd, part.data(), part.size());
    }
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        TesselError("fail to write [%s], %s", path.c_str(), strerror(written ? errno : error));
        return false;
    }
    return true;
}

bool tryAtomicRename(const std::string& srcPath, const std::string& dstPath) {
    if (srcPath.empty() || dstPath.empty()) {
        return false;
    }
    if (renameat2(AT_FDCWD, srcPath.c_str(), AT_FDCWD, dstPath.c_str(), RENAME_EXCHANGE) == 0) {
        // The source path now holds the old target.
        if (srcPath != dstPath) {
            deleteFile(srcPath);
        }
        return true;
    }
    if (errno != ENOENT) {
        TesselError("fail to renamex_np %s to %s, %s", srcPath.c_str(), dstPath.c_str(),
                    strerror(errno));
    }
    if (::rename(srcPath.c_str(), dstPath.c_str()) != 0) {
        TesselError("fail to rename %s to %s, %s", srcPath.c_str(), dstPath.c_str(),
                    strerror(errno));
        return false;
    }
    return true;
}

bool copyFile(const std::string& srcPath, const std::string& dstPath) {
    // The temporary file lives beside the target, so the final rename stays on one file system
    // and no predictable name is ever used.
    std::string tmpPath = parentDirectory(dstPath) + "/tessel_XXXXXX";
    const int tmpFD = mkstemp(tmpPath.data());
    if (tmpFD < 0) {
        TesselError("fail to copyfile [%s] to [%s], %s", srcPath.c_str(), tmpPath.c_str(),
                    strerror(errno));
        return false;
    }
    const int srcFD = ::open(srcPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool copied = srcFD >= 0 && copyDescriptor(srcFD, tmpFD);
    const int error = errno;
    if (srcFD >= 0) ::close(srcFD);
    ::close(tmpFD);
    if (!copied) {
        TesselError("fail to copyfile [%s] to [%s], %s", srcPath.c_str(), tmpPath.c_str(),
                    strerror(error));
        ::unlink(tmpPath.c_str());
        return false;
    }
    TesselInfo("copyfile [%s] to [%s]", srcPath.c_str(), tmpPath.c_str());
    if (tryAtomicRename(tmpPath, dstPath)) {
        TesselInfo("copyfile [%s] to [%s] finish.", srcPath.c_str(), dstPath.c_str());
        return true;
    }
    TesselInfo("rename fail, try copy file content instead.");
    const bool result = copyFileContent(tmpPath, dstPath);
    deleteFile(tmpPath);
    return result;
}

bool copyFileContent(const std::string& srcPath, const std::string& dstPath) {
    File dstFile(dstPath, OpenFlag::WriteOnly | OpenFlag::Create | OpenFlag::Truncate);
    if (!dstFile.isFileValid()) {
        TesselError("fail to copyfile(): target file %s", dstPath.c_str());
        return false;
    }
    if (!copyFileContent(srcPath, dstFile.getFd())) {
        return false;
    }
    TesselInfo("copy content from %s to fd[%s] finish", srcPath.c_str(), dstPath.c_str());
    return true;
}

bool copyFileContent(const std::string& srcPath, int dstFD) {
    if (dstFD < 0) {
        return false;
    }
    const int srcFD = ::open(srcPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool copied = srcFD >= 0 && copyDescriptor(srcFD, dstFD);
    const int error = errno;
    if (srcFD >= 0) ::close(srcFD);
    if (!copied) {
        TesselError("fail to copyfile(): %d(%s), source file %s", error, strerror(error),
                    srcPath.c_str());
        return false;
    }
    TesselInfo("copy content from %s to fd[%d] finish", srcPath.c_str(), dstFD);
    return true;
}

bool copyFileContent(const std::string& srcPath, int dstFD, bool) {
    return copyFileContent(srcPath, dstFD);
}

bool zeroFillFile(int fd, size_t startPos, size_t size) {
    if (fd < 0) {
        return false;
    }
    if (lseek(fd, static_cast<off_t>(startPos), SEEK_SET) < 0) {
        TesselError("fail to lseek fd[%d], error:%s", fd, strerror(errno));
        return false;
    }
    static const uint8_t zeros[kZeroBlockSize] = {};
    while (size > 0) {
        const size_t chunk = std::min(size, kZeroBlockSize);
        if (!writeAll(fd, zeros, chunk)) {
            TesselError("fail to write fd[%d], error:%s", fd, strerror(errno));
            return false;
        }
        size -= chunk;
    }
    return true;
}

bool isDiskOfMMAPFileCorrupted(MemoryFile* file, bool& readFailed) {
    const int fd = file->getFd();
    uint8_t header[4];
    errno = 0;
    // pread leaves the descriptor's offset where it was.
    if (pread(fd, header, sizeof(header), 0) <= 0) {
        const int error = errno;
        readFailed = true;
        TesselError("fail to read [%s] from fd [%d], errno: %d (%s)", file->getPath().c_str(), fd,
                    error, strerror(error));
        // Device-level faults: the file cannot be trusted at all.
        if (error == ENXIO || error == EINVAL || error == EIO || error == EILSEQ) {
            TesselWarning("file fail to read, consider it illegal, delete now: [%s]",
                          file->getPath().c_str());
            return true;
        }
    }
    file->cleanMayflyFD();
    return false;
}

}  // namespace tessel
