#include "ZipExtract.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <zip.h>

namespace kestrom::detail {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxLinkTarget = 4096;

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

enum class EntryKind { Directory, File, Link };

struct Entry {
    zip_uint64_t index;
    fs::path relative;
    EntryKind kind;
    mode_t mode;  // permission bits, 0 when the archive has none
};

// Removes the scratch folder whatever way the extraction ends.
struct ScratchFolder {
    fs::path path;
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

bool isInside(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

std::optional<fs::path> safeRelativeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    fs::path relative;
    for (const auto& part : fs::path(name)) {
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        relative /= part;
    }
    if (relative.empty()) return std::nullopt;
    return relative;
}

bool readEntries(zip_t* archive, std::vector<Entry>& entries, std::string& failure) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (!rawName) {
            failure = zip_strerror(archive);
            return false;
        }
        const std::string name(rawName);
        auto relative = safeRelativeName(name);
        if (!relative) {
            failure = "refused entry outside the destination: " + name;
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        mode_t mode = 0;
        bool link = false;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const auto unixMode = static_cast<mode_t>(attributes >> 16);
            link = S_ISLNK(unixMode);
            mode = unixMode & 0777;
        }
        const EntryKind kind = name.back() == '/' ? EntryKind::Directory
                               : link             ? EntryKind::Link
                                                  : EntryKind::File;
        entries.push_back(Entry{index, *relative, kind, mode});
    }
    return true;
}

// Hands the entry's bytes to `sink` piece by piece; false when the archive or the sink fails.
template <class Sink>
bool readEntry(zip_t* archive, zip_uint64_t index, std::string& failure, Sink&& sink) {
    ZipEntry file(zip_fopen_index(archive, index, 0));
    if (!file) {
        failure = zip_strerror(archive);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            failure = zip_file_strerror(file.get());
            return false;
        }
        if (got == 0) return true;
        if (!sink(buffer, static_cast<std::size_t>(got))) return false;
    }
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Checked before anything is made there, so no earlier link can carry an entry outside.
bool resolvesInside(const fs::path& root, const fs::path& path, std::string& failure) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec || !isInside(root, resolved)) {
        failure = "refused entry outside the destination: " + path.string();
        return false;
    }
    return true;
}

bool makeFolder(const fs::path& root, const fs::path& folder, std::string& failure) {
    if (!resolvesInside(root, folder, failure)) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) failure = folder.string() + ": " + ec.message();
    return !ec;
}

// The folder an entry goes into, made when missing; an earlier entry of the same name is
// replaced.
bool prepareParent(const fs::path& root, const fs::path& target, std::string& failure) {
    if (!makeFolder(root, target.parent_path(), failure)) return false;
    std::error_code ec;
    fs::remove_all(target, ec);
    if (ec) failure = target.string() + ": " + ec.message();
    return !ec;
}

bool writeFile(zip_t* archive, const Entry& entry, const fs::path& target, std::string& failure) {
    const mode_t mode = entry.mode ? (entry.mode | S_IRUSR | S_IWUSR) : 0644;
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        failure = target.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = readEntry(archive, entry.index, failure, [&](const char* data, std::size_t size) {
        if (writeAll(fd, data, size)) return true;
        failure = target.string() + ": " + std::strerror(errno);
        return false;
    });
    fchmod(fd, mode);
    if (close(fd) != 0 && ok) {
        failure = target.string() + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

bool writeLink(zip_t* archive, const Entry& entry, const fs::path& root, const fs::path& target,
               std::string& failure) {
    std::string linkTarget;
    const bool read =
        readEntry(archive, entry.index, failure, [&](const char* data, std::size_t size) {
            linkTarget.append(data, size);
            if (linkTarget.size() <= kMaxLinkTarget) return true;
            failure = "link target too long: " + entry.relative.string();
            return false;
        });
    if (!read) return false;
    const fs::path destination(linkTarget);
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(target.parent_path() / destination, ec);
    if (linkTarget.empty() || destination.is_absolute() || ec || !isInside(root, resolved)) {
        failure = "refused link outside the destination: " + entry.relative.string();
        return false;
    }
    fs::create_symlink(destination, target, ec);
    if (ec) {
        failure = target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Every link must still resolve inside once all entries are written: a later entry may have
// turned a folder on a link's way into another link.
bool linksStayInside(const fs::path& root, std::string& failure) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        const fs::path resolved = fs::weakly_canonical(it->path(), ec);
        if (ec || !isInside(root, resolved)) {
            failure = "refused link outside the destination: " + it->path().string();
            return false;
        }
    }
    if (ec) failure = ec.message();
    return !ec;
}

bool isPlainDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

bool mergeInto(const fs::path& from, const fs::path& to, std::string& failure) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(from, ec)) {
        const fs::path target = to / item.path().filename();
        if (isPlainDirectory(item.path()) && isPlainDirectory(target)) {
            if (!mergeInto(item.path(), target, failure)) return false;
            continue;
        }
        fs::remove_all(target, ec);
        if (!ec) fs::rename(item.path(), target, ec);
        if (ec) {
            failure = target.string() + ": " + ec.message();
            return false;
        }
    }
    if (ec) failure = ec.message();
    return !ec;
}

}  // namespace

bool extractZip(const fs::path& archivePath, const fs::path& destination, std::string& failure) {
    int code = 0;
    ZipArchive archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        failure = zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    std::vector<Entry> entries;
    if (!readEntries(archive.get(), entries, failure)) return false;

    std::string scratchName = (destination / ".qan-unzip-XXXXXX").string();
    if (!mkdtemp(scratchName.data())) {
        failure = destination.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    ScratchFolder scratch{fs::canonical(scratchName, ec)};
    if (ec) {
        scratch.path = scratchName;
        failure = ec.message();
        return false;
    }
    for (const Entry& entry : entries) {
        const fs::path target = scratch.path / entry.relative;
        if (entry.kind == EntryKind::Directory) {
            if (!makeFolder(scratch.path, target, failure)) return false;
            continue;
        }
        if (!prepareParent(scratch.path, target, failure)) return false;
        const bool ok = entry.kind == EntryKind::Link
                            ? writeLink(archive.get(), entry, scratch.path, target, failure)
                            : writeFile(archive.get(), entry, target, failure);
        if (!ok) return false;
    }
    return linksStayInside(scratch.path, failure) && mergeInto(scratch.path, destination, failure);
}

}  // namespace kestrom::detail
