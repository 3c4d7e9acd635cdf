#include "KestromBase/QANFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <iostream>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

#include "FileDigest.h"
#include "FileUrl.h"
#include "KestromLog.h"
#include "QANMacLog/QANMacLog.h"
#include "ZipExtract.h"

namespace fs = std::filesystem;
using kestrom::detail::DigestKind;

namespace {

constexpr const char* kTag = "QANFile";
constexpr std::size_t kDigestPieceBytes = 1048576;
constexpr uint64_t kMinReadBuffer = 65536;

void setError(QANError* error, const char* domain, int64_t code, std::string message) {
    if (error) *error = QANError{domain, code, std::move(message)};
}

// Before the logger is set up the check still runs; its lines then go to the console.
bool loggerReady() {
    return QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier) != nullptr;
}

std::string isoTime(const struct statx_timestamp& stamp) {
    const std::time_t seconds = static_cast<std::time_t>(stamp.tv_sec);
    std::tm utc{};
    char text[32];
    if (!gmtime_r(&seconds, &utc) ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
        return "";
    }
    return text;
}

const char* fileTypeName(mode_t mode) {
    if (S_ISREG(mode)) return "NSFileTypeRegular";
    if (S_ISDIR(mode)) return "NSFileTypeDirectory";
    if (S_ISLNK(mode)) return "NSFileTypeSymbolicLink";
    if (S_ISCHR(mode)) return "NSFileTypeCharacterSpecial";
    if (S_ISBLK(mode)) return "NSFileTypeBlockSpecial";
    if (S_ISSOCK(mode)) return "NSFileTypeSocket";
    return "NSFileTypeUnknown";
}

// The attributes the platform keeps, under the keys the product's callers know.
std::optional<nlohmann::json> attributesOf(const std::string& path, std::string& failure) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    nlohmann::json attributes = {
        {"NSFileType", fileTypeName(info.stx_mode)},
        {"NSFileSize", static_cast<uint64_t>(info.stx_size)},
        {"NSFileModificationDate", isoTime(info.stx_mtime)},
        {"NSFilePosixPermissions", info.stx_mode & 07777},
        {"NSFileOwnerAccountID", info.stx_uid},
        {"NSFileGroupOwnerAccountID", info.stx_gid},
        {"NSFileReferenceCount", info.stx_nlink},
        {"NSFileSystemFileNumber", static_cast<uint64_t>(info.stx_ino)},
        {"NSFileSystemNumber",
         static_cast<uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor))},
    };
    if (info.stx_mask & STATX_BTIME) attributes["NSFileCreationDate"] = isoTime(info.stx_btime);
    char buffer[4096];
    struct passwd pw {};
    struct passwd* pwResult = nullptr;
    if (getpwuid_r(info.stx_uid, &pw, buffer, sizeof buffer, &pwResult) == 0 && pwResult) {
        attributes["NSFileOwnerAccountName"] = pw.pw_name;
    }
    struct group gr {};
    struct group* grResult = nullptr;
    if (getgrgid_r(info.stx_gid, &gr, buffer, sizeof buffer, &grResult) == 0 && grResult) {
        attributes["NSFileGroupOwnerAccountName"] = gr.gr_name;
    }
    return attributes;
}

// The whole file; std::nullopt with the reason when it cannot be opened or read (a folder,
// for one, opens but cannot be read).
std::optional<std::string> readWhole(const std::string& path, std::string& failure) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    try {
        while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
            bytes.append(buffer, got);
        }
    } catch (const std::exception& e) {
        failure = e.what();
        return std::nullopt;
    }
    if (std::ferror(file.get())) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

bool QANFile::validateAndResolveFilePath(const std::string& path, std::string* resolvedPath,
                                         QANError* error) {
    const std::string plain = kestrom::detail::plainPathFromFileUrl(path);
    const bool toLog = loggerReady();
    struct stat info {};
    if (plain.empty() || stat(plain.c_str(), &info) != 0) {
        if (toLog) {
            KESTROM_LOG_ERROR(kTag, "File not exist at path: %@", plain.c_str());
        } else {
            std::cerr << "File not exist at path: " << plain << std::endl;
        }
        setError(error, kQANFileErrorDomain, 404, "File does not exist");
        return false;
    }
    if (access(plain.c_str(), R_OK) != 0) {
        if (toLog) {
            KESTROM_LOG_ERROR(kTag, "No read permission for file at path: %@", plain.c_str());
        } else {
            std::cerr << "No read permission for file: " << plain << std::endl;
        }
        setError(error, kQANFileErrorDomain, 403, "No read permission");
        return false;
    }
    if (resolvedPath) *resolvedPath = plain;
    return true;
}

bool QANFile::isFileExistsAtPath(const std::string& path, QANError* error) {
    std::string plain;
    if (!validateAndResolveFilePath(path, &plain, error)) return false;
    std::error_code ec;
    if (!fs::exists(plain, ec)) {
        setError(error, kQANFileErrorDomain, 404, "File does not exist");
        return false;
    }
    return true;
}

bool QANFile::createFileAtPath(const std::string& path, QANError* error) {
    std::string plain;
    if (!validateAndResolveFilePath(path, &plain, error)) return false;
    // A fresh empty file renamed over the old one: default attributes, and the old contents
    // stay whole if anything fails on the way.
    static std::atomic<unsigned> counter{0};
    const std::string scratch =
        plain + ".qan-new-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    if (ok) {
        ok = close(fd) == 0 && rename(scratch.c_str(), plain.c_str()) == 0;
        if (!ok) unlink(scratch.c_str());
    }
    if (!ok) {
        setError(error, kQANFileErrorDomain, 500, "Failed to create file");
        return false;
    }
    return true;
}

QANFileHandle QANFile::openFileAtPath(const std::string& path, QANError* error) {
    std::string plain;
    if (!validateAndResolveFilePath(path, &plain, error)) return nullptr;
    QANFileHandle file(std::fopen(plain.c_str(), "rb"));
    if (!file) setError(error, kQANFileErrorDomain, 501, std::strerror(errno));
    return file;
}

bool QANFile::deleteFileAtPath(const std::string& path, QANError* error) {
    std::string plain;
    if (!validateAndResolveFilePath(path, &plain, error)) return false;
    std::error_code ec;
    const bool removed = fs::remove_all(plain, ec) > 0;
    if (ec || !removed) {
        setError(error, kQANFileErrorDomain, 502, ec ? ec.message() : "Failed to delete file");
        return false;
    }
    return true;
}

nlohmann::json QANFile::getFileInfoAtPath(const std::string& path) {
    std::string plain;
    QANError error;
    if (!validateAndResolveFilePath(path, &plain, &error)) return {{"error", error.message}};
    std::string failure;
    auto attributes = attributesOf(plain, failure);
    if (!attributes) {
        KESTROM_LOG_ERROR(kTag, "Failed to get attributes: %@", failure.c_str());
        return {{"error", failure}};
    }
    auto bytes = readWhole(plain, failure);
    if (!bytes) {
        KESTROM_LOG_ERROR(kTag, "Failed to read file data: %@", plain.c_str());
        return {{"error", "Failed to read file data"}};
    }
    (*attributes)["NSFileSHA256"] = kestrom::detail::hexDigest(DigestKind::Sha256, *bytes);
    if (auto md5 = getFileMD5AtPath(plain)) (*attributes)["NSFileMD5"] = *md5;
    return *attributes;
}

std::optional<std::string> QANFile::getFileMD5AtPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return kestrom::detail::hexDigestOfFile(DigestKind::Md5, path, kDigestPieceBytes);
}

std::optional<std::string> QANFile::getFileSHA256AtPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return kestrom::detail::hexDigestOfFile(DigestKind::Sha256, path, kDigestPieceBytes);
}

void QANFile::readFileAtPath(const std::string& path, std::size_t chunkSize,
                             const QANFileChunkHandler& completion) {
    if (!completion) return;
    std::string plain;
    QANFileHandle file;
    // A piece size of 0 would report the end without reading anything.
    if (chunkSize > 0 && validateAndResolveFilePath(path, &plain, nullptr)) {
        file.reset(std::fopen(plain.c_str(), "rb"));
    }
    if (!file) {
        completion(std::nullopt, true);
        return;
    }
    // A piece never needs more room than the file holds, so a huge piece size asks for no
    // huge buffer; a buffer that still cannot be had ends the reading as a failure.
    std::vector<uint8_t> piece;
    struct stat info {};
    const uint64_t fileBytes =
        fstat(fileno(file.get()), &info) == 0 && info.st_size > 0 ? info.st_size : 0;
    try {
        piece.resize(static_cast<std::size_t>(
            std::min<uint64_t>(chunkSize, std::max<uint64_t>(fileBytes, kMinReadBuffer))));
    } catch (const std::exception&) {
        completion(std::nullopt, true);
        return;
    }
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
        // A read error is not the end of the file: it ends the reading as a failure.
        if (got == 0 && std::ferror(file.get())) {
            completion(std::nullopt, true);
            return;
        }
        std::vector<uint8_t> data(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        const bool end = data.empty();
        completion(data, end);
        if (end) return;
    }
}

uint64_t QANFile::fileSize(const std::string& path) {
    if (path.empty() || !isFileExistsAtPath(path)) return 0;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

std::optional<nlohmann::json> QANFile::parseJSONFileAtPath(const std::string& path) {
    if (!isFileExistsAtPath(path)) {
        KESTROM_LOG_WARN(kTag, "错误：文件不存在于路径：%@", path.c_str());
        return std::nullopt;
    }
    std::string failure;
    auto text = readWhole(path, failure);
    if (!text) {
        KESTROM_LOG_ERROR(kTag, "错误：读取文件失败，路径：%@，原因：%@", path.c_str(),
                          failure.c_str());
        return std::nullopt;
    }
    nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    if (root.is_discarded()) {
        KESTROM_LOG_ERROR(kTag, "错误：解析 JSON 文件失败，路径：%@，原因：%@", path.c_str(),
                          "invalid JSON");
        return std::nullopt;
    }
    if (!root.is_object()) {
        KESTROM_LOG_ERROR(kTag, "错误：JSON 文件的根节点不是一个字典 (NSDictionary)，路径：%@",
                          path.c_str());
        return std::nullopt;
    }
    return root;
}

bool QANFile::unzipFileAtPath(const std::string& zipPath, const std::string& destination,
                              QANError* error) {
    std::error_code ec;
    if (zipPath.empty() || !fs::exists(zipPath, ec)) {
        setError(error, kQANUnzipErrorDomain, 1001, "ZIP 文件不存在");
        return false;
    }
    const fs::path target = fs::path(destination).lexically_normal();
    if (destination.empty() ||
        (!fs::is_directory(target, ec) && (!fs::create_directories(target, ec) || ec))) {
        setError(error, kQANUnzipErrorDomain, 1002, "无法创建目标目录");
        return false;
    }
    std::string failure;
    if (!kestrom::detail::extractZip(fs::path(zipPath).lexically_normal(), target, failure)) {
        if (failure.empty()) failure = "未知错误，ditto 解压失败";
        KESTROM_LOG_ERROR(kTag, "ditto解压失败:%@", failure.c_str());
        setError(error, kQANUnzipErrorDomain, 1003, failure);
        return false;
    }
    KESTROM_LOG_INFO(kTag, "ZIP 文件解压成功，目标目录：%@", destination.c_str());
    return true;
}
