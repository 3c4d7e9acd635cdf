#include "Servalo/Handler/FolderReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <vector>

#include "Servalo/ServaloLog.h"

namespace servalo::handler {

namespace fs = std::filesystem;

namespace {

// A fresh hidden folder next to `target`, on the same file system so the swap is a rename.
bool makeSibling(const fs::path& target, const char* tag, fs::path& made, std::string& error) {
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + tag + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    made = buffer.data();
    return true;
}

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

bool copyInto(const fs::path& source, const fs::path& staging, fs::path& copied,
              std::string& error) {
    std::error_code ec;
    copied = staging;
    if (!fs::is_directory(source, ec)) {
        // A single file: the staging folder is only its holder.
        copied = staging / "item";
        fs::copy_file(source, copied, ec);
    } else {
        fs::copy(source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 ec);
    }
    if (ec) error = ec.message();
    return !ec;
}

// Swaps `incoming` into `target`; the old target ends at `incoming`'s place.
bool swapIn(const fs::path& incoming, const fs::path& target, bool targetExists,
            std::string& error) {
    if (!targetExists) {
        if (::rename(incoming.c_str(), target.c_str()) == 0) return true;
        error = std::string("rename: ") + std::strerror(errno);
        return false;
    }
    if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        return true;
    }
    error = std::string("rename exchange: ") + std::strerror(errno);
    return false;
}

}  // namespace

bool replaceFolder(const fs::path& source, const fs::path& target, std::string& error) {
    std::error_code ec;
    const fs::path parent = target.parent_path();
    if (!fs::exists(parent, ec)) {
        SERVALO_LOG(LogLevel::Info, "%s不存在，创建目录", parent.c_str());
        fs::create_directories(parent, ec);
        if (ec) {
            SERVALO_LOG(LogLevel::Error, "目录创建失败。目录路径：%s. 错误：%s", parent.c_str(),
                        ec.message().c_str());
            error = ec.message();
            return false;
        }
    }
    fs::path staging;
    if (!makeSibling(target, ".incoming-", staging, error)) {
        SERVALO_LOG(LogLevel::Error, "拷贝目录失败: %s 源路径:%s 目标路径:%s", error.c_str(),
                    source.c_str(), target.c_str());
        return false;
    }
    fs::path copied;
    if (!copyInto(source, staging, copied, error)) {
        SERVALO_LOG(LogLevel::Error, "拷贝目录失败: %s 源路径:%s 目标路径:%s", error.c_str(),
                    source.c_str(), target.c_str());
        removeQuietly(staging);
        return false;
    }
    const bool targetExists = fs::symlink_status(target, ec).type() != fs::file_type::not_found;
    if (!swapIn(copied, target, targetExists, error)) {
        SERVALO_LOG(LogLevel::Error, "删除目标目录失败: %s ", error.c_str());
        removeQuietly(staging);
        return false;
    }
    // The old image now lies where the copy was made (or nothing does).
    removeQuietly(staging);
    return true;
}

}  // namespace servalo::handler
