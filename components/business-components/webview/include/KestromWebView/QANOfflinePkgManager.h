#pragma once
// The offline web package: the local error page, static offline copies of store pages and the
// scripts local pages need, unpacked from a signed ZIP archive into one folder per user
// (Application Support/com.velmora.qanmac/webOfflineFiles).
//
//   auto info = OfflinePkgInfo::fromJson(pageParams);
//   QANOfflinePkgManager::updateOfflinePkg(*info, [](bool ok, const QANError& error) { ... });
//   auto errorPage = QANOfflinePkgManager::getOfflineFilePath("errorPage");   // file URL
//   auto detail = QANOfflinePkgManager::getStaticOfflineFilePathForURLPath("/detail");
//
// An archive is taken only from https on a white-listed host (or the loopback stand-in host of
// the settings) and only when its detached Ed25519 signature, fetched from "<download_url>.sig"
// as base64 text, verifies against QANWebViewSettings::packagePublicKey and its MD5 matches
// (case ignored). It is unpacked into a scratch folder beside the offline folder, entries that
// would leave it refused, and swapped in by one rename; hidden entries at the top of the old
// folder are carried over. Until then, and on every failure, the old pages stay. One update
// runs at a time (also across processes); another started meanwhile fails at once.
//
// Failures, domain "OfflinePkgManager": -2 no usable or trusted URL, -3 download failed,
// -4 the archive could not be stored, -5 signature missing or wrong (or no key set), -6 MD5
// could not be computed or differs, -7 unpacking or swapping failed, -8 an update is running.
// The completion runs once: at once on the caller's thread for -2 and -8, otherwise on the
// update's background queue.

#include <functional>
#include <optional>
#include <string>

#include <QUrl>
#include <nlohmann/json.hpp>

#include "qan/error/qan_error.h"

struct OfflinePkgInfo {
    std::string version;      // "version"; logged, not compared
    std::string md5;          // "md5"; hexadecimal MD5 of the archive
    std::string downloadUrl;  // "download_url"

    // None when `json` is not an object or a present key is not a text.
    static std::optional<OfflinePkgInfo> fromJson(const nlohmann::json& json);
};

class QANOfflinePkgManager {
  public:
    static constexpr const char* kErrorDomain = "OfflinePkgManager";
    static constexpr const char* kFolderName = "webOfflineFiles";

    using Completion = std::function<void(bool success, const QANError& error)>;

    // The offline folder, created when missing; none when it cannot be made.
    static std::optional<std::string> getOfflineFileDir();
    // The file URL of "<pageName>.html" in the offline folder, whether or not it exists. None
    // when the folder is unavailable or the name is no plain file name (empty, "/", "..").
    static std::optional<QUrl> getOfflineFilePath(const std::string& pageName);
    // "offline" + the path's last component with its first letter upper-cased, or none.
    static std::optional<std::string> staticOfflinePageName(const std::string& urlPath);
    // The file URL of that page when it exists in the offline folder, else none.
    static std::optional<QUrl> getStaticOfflineFilePathForURLPath(const std::string& urlPath);
    // True when `fileUrl` is a file URL whose canonical path lies inside the offline folder.
    static bool isInsideOfflineFolder(const QUrl& fileUrl);

    static void updateOfflinePkg(const OfflinePkgInfo& info, Completion completion = {});
};
