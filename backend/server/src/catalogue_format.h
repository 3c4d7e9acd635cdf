#pragma once
// The sample catalogue's files in the data folder (backend/catalogue/, copied next to the
// program at build time with the packages made from apps.json). backend/README.md describes
// each file.

#include <string>
#include <string_view>

namespace qan_backend::catalogue_format {

inline constexpr const char* kAppsFile = "apps.json";
inline constexpr const char* kCategoriesFile = "categories.json";
inline constexpr const char* kMenuFile = "menu.json";
inline constexpr const char* kCardsFile = "cards.json";
inline constexpr const char* kAccountsFile = "accounts.json";
inline constexpr const char* kRemoteConfigFile = "remote-config.json";
inline constexpr const char* kInstallSourcesFile = "install-sources.json";
inline constexpr const char* kIconsFolder = "icons";
inline constexpr const char* kPackagesFolder = "packages";

// Package kinds of an app entry ("package": {"kind": ...}).
inline constexpr std::string_view kKindApk = "apk";  // a zip named <pkg>.apk
inline constexpr std::string_view kKindPe = "pe";    // a Windows program, <pkg>.exe
inline constexpr std::string_view kKindApp = "app";  // a zip of <bundleName>.app, <pkg>.zip

// The package file of an app in the packages folder; empty for an unknown kind.
inline std::string packageFileName(std::string_view kind, const std::string& pkgName) {
    if (kind == kKindApk) return pkgName + ".apk";
    if (kind == kKindPe) return pkgName + ".exe";
    if (kind == kKindApp) return pkgName + ".zip";
    return {};
}

// A file name the catalogue may use: letters, digits, '.', '_' and '-', not starting with a
// dot, so it can never leave its folder.
inline bool isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

}  // namespace qan_backend::catalogue_format
