#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include <plist/plist.h>

#include "upgrade/SUBundleInstaller.h"

namespace fs = std::filesystem;

namespace {

QANError failure(int64_t code, const std::string& message) {
    return {SUBundleInstaller::kErrorDomain, code, message};
}

// A relative path without "..", "." or empty components inside it.
bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(name)) {
        const auto text = part.string();
        if (text == ".." || text == ".") return false;
    }
    return true;
}

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::optional<std::string> readEntry(zip_t* archive, zip_uint64_t index) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return std::nullopt;
    std::string data;
    char buffer[64 * 1024];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) data.append(buffer, n);
    zip_fclose(file);
    if (n < 0) return std::nullopt;
    return data;
}

// Links may only point down from their own folder, so that every link, and every path through
// links, stays inside the unpacked bundle.
bool extractLink(zip_t* archive, zip_uint64_t index, const std::string& name,
                 const fs::path& target, QANError* error) {
    const auto link = readEntry(archive, index);
    if (!link || !isSafeEntryName(*link)) {
        *error = failure(7104, "archive link points outside its folder: " + name);
        return false;
    }
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec || ::symlink(link->c_str(), target.c_str()) != 0) {
        *error = failure(7105, "cannot extract " + name);
        return false;
    }
    return true;
}

bool extractEntry(zip_t* archive, zip_uint64_t index, const fs::path& root, QANError* error) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
        *error = failure(7102, "unreadable archive entry");
        return false;
    }
    const std::string name = stat.name;
    if (!isSafeEntryName(name)) {
        *error = failure(7103, "archive entry outside the bundle: " + name);
        return false;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes);
    const mode_t mode = opsys == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
    const fs::path target = root / name;
    std::error_code ec;
    if (S_ISLNK(mode)) return extractLink(archive, index, name, target, error);
    if (name.back() == '/') {
        fs::create_directories(target, ec);
        if (ec) *error = failure(7105, "cannot create " + target.string() + ": " + ec.message());
        return !ec;
    }
    fs::create_directories(target.parent_path(), ec);
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (ec || !file) {
        if (file) zip_fclose(file);
        *error = failure(7105, "cannot extract " + name);
        return false;
    }
    const mode_t permissions = (mode & 0777) ? (mode & 0755) : 0644;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    bool ok = fd >= 0;
    char buffer[64 * 1024];
    while (ok) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = ::write(fd, buffer, static_cast<size_t>(n)) == n;
    }
    zip_fclose(file);
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) *error = failure(7105, "cannot extract " + name);
    return ok;
}

bool extractAll(const std::string& archivePath, const fs::path& root, QANError* error) {
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &code));
    if (!archive) {
        *error = failure(7101, "cannot open update archive " + archivePath);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!extractEntry(archive.get(), static_cast<zip_uint64_t>(i), root, error)) return false;
    }
    return true;
}

// The bundle is either the unpacked folder itself or its only top-level folder.
std::optional<fs::path> findBundle(const fs::path& root) {
    std::error_code ec;
    if (fs::is_regular_file(root / "Contents" / "Info.plist", ec)) return root;
    std::vector<fs::path> children;
    for (const auto& entry : fs::directory_iterator(root, ec)) children.push_back(entry.path());
    if (children.size() == 1 && !fs::is_symlink(children[0], ec) &&
        fs::is_regular_file(children[0] / "Contents" / "Info.plist", ec)) {
        return children[0];
    }
    return std::nullopt;
}

std::string plistString(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string text = value ? value : "";
    free(value);
    return text;
}

bool checkInfoPlist(const fs::path& bundle, const SUBundleTarget& target, QANError* error) {
    std::ifstream in(bundle / "Contents" / "Info.plist", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        if (root) plist_free(root);
        *error = failure(7107, "unreadable Contents/Info.plist in the update");
        return false;
    }
    const std::string id = plistString(root, "CFBundleIdentifier");
    const std::string shortVersion = plistString(root, "CFBundleShortVersionString");
    const std::string version = plistString(root, "CFBundleVersion");
    plist_free(root);
    if (id != target.bundleId) {
        *error = failure(
            7108, "update names bundle \"" + id + "\", expected \"" + target.bundleId + "\"");
        return false;
    }
    if (shortVersion != target.version && version != target.version) {
        *error = failure(7109, "update carries version \"" + version + "\", expected \"" +
                                   target.version + "\"");
        return false;
    }
    return true;
}

bool swapIn(const fs::path& bundle, const fs::path& target, QANError* error) {
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(target, ec));
    const int rc =
        exists ? ::renameat2(AT_FDCWD, bundle.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE)
               : ::renameat2(AT_FDCWD, bundle.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
        *error = failure(
            7110, "cannot move the update into " + target.string() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

bool SUBundleInstaller::install(const std::string& archivePath, const SUBundleTarget& target,
                                QANError* error) {
    QANError local;
    QANError* out = error ? error : &local;
    if (target.bundlePath.empty() || target.bundleId.empty()) {
        *out = failure(7100, "no bundle path or bundle identifier to install into");
        return false;
    }
    const fs::path bundlePath = fs::path(target.bundlePath).lexically_normal();
    const fs::path parent = bundlePath.parent_path();
    std::string pattern = (parent / (bundlePath.filename().string() + ".update-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        *out = failure(7106, "cannot create a folder next to " + bundlePath.string() + ": " +
                                 std::strerror(errno));
        return false;
    }
    const fs::path staging = pattern;
    struct RemoveOnExit {
        fs::path path;
        ~RemoveOnExit() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{staging};
    if (!extractAll(archivePath, staging, out)) return false;
    const auto bundle = findBundle(staging);
    if (!bundle) {
        *out = failure(7107, "the update holds no bundle with Contents/Info.plist");
        return false;
    }
    if (!checkInfoPlist(*bundle, target, out)) return false;
    // After the exchange the staging folder holds the old bundle, removed with it.
    return swapIn(*bundle, bundlePath, out);
}
