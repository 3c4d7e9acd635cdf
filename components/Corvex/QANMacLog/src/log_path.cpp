#include <filesystem>

#include "QANMacLog/QANMacLog.h"
#include "log_manager.h"
#include "qan/paths/paths.h"

std::string QANMacLog::buildLogPathWithBaseDirectory(QANMacLogBaseDirectory baseDirectory,
                                                     const std::string& subDirectory,
                                                     const std::string& destDictName,
                                                     const std::string& logDirIdentifier) {
    namespace paths = qan::paths;
    std::filesystem::path path;
    if (baseDirectory == QANMacLogBaseDirectory::Caches) {
        path = paths::caches(subDirectory);
    } else if (subDirectory == "Logs") {
        path = paths::logs("");
    } else {
        path = paths::library() / subDirectory;
    }
    if (!destDictName.empty()) path /= destDictName;
    path /= qanmaclog::bundleIdentifierOrFallback();
    if (!logDirIdentifier.empty()) path /= "log_" + logDirIdentifier;
    return path.lexically_normal().string();
}
