#include "Servalo/BundleRollback.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace servalo {

namespace fs = std::filesystem;

namespace {

bool fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
}

// Owned by us and not writable by group or others.
bool ownedAndPrivate(const fs::path& path, std::string* why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return fail(why, path.string() + ": " + strerror(errno));
    if (st.st_uid != ::geteuid()) return fail(why, path.string() + " is owned by another user");
    if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return fail(why, path.string() + " is writable by others");
    }
    return true;
}

bool isWithin(const fs::path& path, const fs::path& root) {
    auto rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

bool isOwnRollbackCopy(const fs::path& bundle, std::string* why) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(bundle, ec))) {
        return fail(why, bundle.string() + " is not a folder");
    }
    if (!ownedAndPrivate(bundle.parent_path(), why) || !ownedAndPrivate(bundle, why)) return false;
    const fs::path root = fs::weakly_canonical(bundle, ec);
    for (auto it = fs::recursive_directory_iterator(bundle, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!ownedAndPrivate(it->path(), why)) return false;
        if (it->is_symlink(ec)) {
            fs::path target = fs::weakly_canonical(it->path(), ec);
            if (ec || !isWithin(target, root)) {
                return fail(why, it->path().string() + " links outside the bundle");
            }
        }
    }
    if (ec) return fail(why, bundle.string() + ": " + ec.message());
    return true;
}

bool replaceBundleAtomically(const fs::path& bundle, const fs::path& destinationFolder,
                             std::string* why) {
    std::error_code ec;
    const fs::path destination = destinationFolder / bundle.filename();
    const fs::path staging = destinationFolder / ("." + bundle.filename().string() + ".rollback-" +
                                                  std::to_string(::getpid()));
    fs::remove_all(staging, ec);
    fs::create_directories(destinationFolder, ec);
    fs::copy(bundle, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::string text = ec.message();
        fs::remove_all(staging, ec);
        return fail(why, "copy to " + staging.string() + " failed: " + text);
    }
    if (fs::exists(fs::symlink_status(destination, ec))) {
        // Swap in one step; the old bundle ends up under the staging name and goes after.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(),
                        RENAME_EXCHANGE) != 0) {
            std::string text = strerror(errno);
            fs::remove_all(staging, ec);
            return fail(why, "swap into " + destination.string() + " failed: " + text);
        }
        fs::remove_all(staging, ec);
        return true;
    }
    if (::rename(staging.c_str(), destination.c_str()) != 0) {
        std::string text = strerror(errno);
        fs::remove_all(staging, ec);
        return fail(why, "rename to " + destination.string() + " failed: " + text);
    }
    return true;
}

}  // namespace servalo
