#pragma once
// File chores the store's parts share: moving, copying and deleting with folder creation, the
// MD5 of large files, free disk space, preset resource paths and unzipping.
//
//   if (!FileUtils::moveFile(downloaded, target)) return;          // replaces the target
//   QANError error;
//   FileUtils::copyFile(source, target, true, &error);
//   std::optional<std::string> md5 = FileUtils::md5ForBigFile(path);
//
// Failures answer false or none with a log line (tag "FileUtils"); error out-parameters carry
// the file system's error (domain "NSPOSIXErrorDomain", the errno). Nothing throws; every call
// runs on the caller's thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

class QANMainBundle;

class FileUtils {
  public:
    static bool isFileExist(const std::string& path);
    // Creates the target's folder; replaces whatever is at the target.
    static bool moveFile(const std::string& source, const std::string& target);
    // Whatever is at the target is replaced, whatever `needForce` says (every caller forces).
    static bool copyFile(const std::string& source, const std::string& target, bool needForce,
                         QANError* error = nullptr);
    // Nothing there counts as deleted.
    static bool deleteFile(const std::string& path);
    // Removes the folder's subfolders, keeps its files; every entry is tried.
    static bool deleteAllSubfoldersAtPath(const std::string& path, QANError* error = nullptr);
    // The path when something is there or a folder could be made there; else none.
    static std::optional<std::string> getDirPathSafely(const std::string& path);
    // 32 lower-case hexadecimal digits; none when the file cannot be read.
    static std::optional<std::string> md5ForBigFile(const std::string& path);
    // Bytes available on the volume of "/".
    static std::optional<int64_t> getFreeSpace();
    // The store's preset resource: <Resources>/depona/<appId>/app/online/<resId>. None for an
    // id that is empty or holds "/", ".." or NUL.
    static std::optional<std::string> getLocalDeponaResourcePath(const std::string& appId,
                                                                 const std::string& resId);
    static std::optional<std::string> getLocalDeponaResourcePath(const QANMainBundle& bundle,
                                                                 const std::string& appId,
                                                                 const std::string& resId);
    // False when the archive or the destination is missing; entries may not escape it.
    static bool unZipFile(const std::string& archive, const std::string& destination);
};
