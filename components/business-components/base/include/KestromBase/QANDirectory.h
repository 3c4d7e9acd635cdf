#pragma once
// The product's two data roots and the directory chores done on them.
//
//   std::string root = QANDirectory::getMarketApplicationSupportDir();
//   auto db = QANDirectory::getMarketApplicationSupportSubDir("localApkStateDB");  // created
//   QANError error;
//   if (!QANDirectory::deleteDirectoryAtPath(path, &error)) report(error);
//   auto listing = QANDirectory::generateDirectoryJsonStringFromPath(vmsPath);
//
// Errors use the domain "QANDirectoryErrorDomain" (400 empty path or not a directory,
// 404 nothing there, 500/501/502 creating/listing/removing failed). Every operation is
// stateless and may run on any thread; nothing throws.
//
// A listing describes a tree as JSON: a directory is an object with one member per entry not
// starting with "."; a file is {"size": bytes, "createTime": ISO 8601 UTC with "Z", or "" when
// the file system keeps no creation time}. Members are sorted by name, so the same tree always
// gives the same text. Symbolic links inside the tree are described as the links themselves.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qan/error/qan_error.h"

inline constexpr const char* kQANDirectoryErrorDomain = "QANDirectoryErrorDomain";

class QANDirectory {
  public:
    // Creates the directory and its missing parents; an existing directory is success.
    static bool createDirectoryAtPath(const std::string& path, QANError* error = nullptr);

    // The entry names (not recursive, sorted), or std::nullopt.
    static std::optional<std::vector<std::string>> openDirectoryAtPath(const std::string& path,
                                                                       QANError* error = nullptr);

    // Removes whatever lies at the path, with its contents.
    static bool deleteDirectoryAtPath(const std::string& path, QANError* error = nullptr);

    // The path when a directory is there afterwards; something else in its place is replaced.
    static std::optional<std::string> ensureDirectoryExists(const std::string& path);

    // Removes every entry not starting with "." from the directory (a path or a "file://" URL).
    // The first failing removal ends the call; entries removed before it stay removed.
    static bool clearContentsOfDirectoryAtURL(const std::string& directoryUrl,
                                              QANError* error = nullptr);

    static std::optional<nlohmann::json> createDirectoryJsonObject(const std::string& path);
    // The listing pretty-printed as UTF-8 JSON text.
    static std::optional<std::string> generateDirectoryJsonStringFromPath(const std::string& path);

    // Application Support + "com.velmora.qanmac"; neither root is created here.
    static std::string getMarketApplicationSupportDir();
    // Application Support + "com.velmora.qanmac.engine".
    static std::string getEngineApplicationSupportDir();
    // The store data root + name, created; std::nullopt for an empty name, a name with a ".."
    // component (it would leave the root) or a failure.
    static std::optional<std::string> getMarketApplicationSupportSubDir(const std::string& name);
};
