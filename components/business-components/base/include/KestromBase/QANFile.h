#pragma once
// File chores many components share. Paths may be plain or "file://" URLs where noted.
//
//   QANError error;
//   std::string plain;
//   if (!QANFile::validateAndResolveFilePath("file:///tmp/a%20b", &plain, &error)) ...
//   auto md5 = QANFile::getFileMD5AtPath(plain);              // 32 lower-case hex digits
//   QANFile::readFileAtPath(plain, 4096, [](const std::optional<std::vector<uint8_t>>& data,
//                                           bool end) { ... });
//   QANFile::unzipFileAtPath(archive, destination, &error);  // entries may not escape it
//
// Errors: "QANFileErrorDomain" 404 "File does not exist", 403 "No read permission",
// 500 create, 501 open, 502 delete; "UnzipErrorDomain" 1001 no archive, 1002 destination
// cannot be made, 1003 the archive cannot be unpacked (with the reason). Unpacking runs in
// process, so the code for an unpacker that cannot be started (1004) never arises. Nothing
// throws; all operations run on the caller's thread.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qan/error/qan_error.h"

inline constexpr const char* kQANFileErrorDomain = "QANFileErrorDomain";
inline constexpr const char* kQANUnzipErrorDomain = "UnzipErrorDomain";

struct QANFileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using QANFileHandle = std::unique_ptr<std::FILE, QANFileCloser>;

// Called with (data, end): pieces with end == false, then empty data with end == true. A path
// that fails the check or cannot be opened, a piece size of 0 and a read error end the reading
// with (std::nullopt, true).
using QANFileChunkHandler =
    std::function<void(const std::optional<std::vector<uint8_t>>& data, bool end)>;

class QANFile {
  public:
    static bool validateAndResolveFilePath(const std::string& path, std::string* resolvedPath,
                                           QANError* error = nullptr);
    static bool isFileExistsAtPath(const std::string& path, QANError* error = nullptr);
    // Replaces an existing readable file by an empty one.
    static bool createFileAtPath(const std::string& path, QANError* error = nullptr);
    static QANFileHandle openFileAtPath(const std::string& path, QANError* error = nullptr);
    static bool deleteFileAtPath(const std::string& path, QANError* error = nullptr);

    // The file's attributes under the platform's keys plus "NSFileSHA256" and "NSFileMD5", or
    // {"error": description}.
    static nlohmann::json getFileInfoAtPath(const std::string& path);
    // A plain path; read 1 MiB at a time.
    static std::optional<std::string> getFileMD5AtPath(const std::string& path);
    // The SHA-256 digest, 64 lower-case hex digits; read the same way.
    static std::optional<std::string> getFileSHA256AtPath(const std::string& path);
    static void readFileAtPath(const std::string& path, std::size_t chunkSize,
                               const QANFileChunkHandler& completion);
    // Asks the desktop's file manager to show the file selected in its folder.
    static bool openFileInFilder(const std::string& path);
    static uint64_t fileSize(const std::string& path);

    // Unpacks into `destination` (created when missing). Entries whose names would leave the
    // destination, and links that point out of it, are refused before anything is written; the
    // archive is unpacked into a scratch folder first, so a damaged archive changes nothing.
    static bool unzipFileAtPath(const std::string& zipPath, const std::string& destination,
                                QANError* error = nullptr);

    // The root object of a JSON file, or std::nullopt.
    static std::optional<nlohmann::json> parseJSONFileAtPath(const std::string& path);
};
