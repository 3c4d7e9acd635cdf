#include "KestromBase/OwnProgramCheck.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "KestromBase/QANDirectory.h"
#include "qan/paths/paths.h"

namespace kestrom {
namespace fs = std::filesystem;

namespace {

bool fail(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return false;
}

bool hasDotComponents(const fs::path& path) {
    for (const auto& part : path) {
        if (part == "." || part == "..") return true;
    }
    return false;
}

// The components of `path` below `root`, or nothing when `path` is not inside `root`.
std::optional<fs::path> below(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == path.end() || *r != *p) return std::nullopt;
    }
    fs::path rest;
    for (; p != path.end(); ++p) rest /= *p;
    if (rest.empty()) return std::nullopt;
    return rest;
}

}  // namespace

std::vector<std::string> productInstallRoots() {
    return {qan::paths::applications().string(), QANDirectory::getMarketApplicationSupportDir()};
}

bool isOwnInstalledProgram(const std::string& path, std::string* reason) {
    return isOwnInstalledProgram(path, productInstallRoots(), reason);
}

bool isOwnInstalledProgram(const std::string& path, const std::vector<std::string>& installRoots,
                           std::string* reason) {
    const fs::path program(path);
    if (path.empty() || !program.is_absolute() || hasDotComponents(program)) {
        return fail(reason, "not an absolute plain path: " + path);
    }
    for (const std::string& rootText : installRoots) {
        const fs::path root(rootText);
        if (rootText.empty() || !root.is_absolute()) continue;
        auto rest = below(root, program);
        if (!rest) continue;

        fs::path current = root;
        struct stat info {};
        for (const auto& part : *rest) {
            current /= part;
            if (lstat(current.c_str(), &info) != 0)
                return fail(reason, "missing: " + current.string());
            if (S_ISLNK(info.st_mode)) return fail(reason, "symbolic link: " + current.string());
        }
        if (!S_ISREG(info.st_mode)) return fail(reason, "not a regular file: " + path);
        if (info.st_uid != geteuid()) return fail(reason, "not owned by the user: " + path);
        if (info.st_mode & (S_IWGRP | S_IWOTH)) {
            return fail(reason, "writable by others: " + path);
        }
        return true;
    }
    return fail(reason, "outside the product's install folders: " + path);
}

}  // namespace kestrom
