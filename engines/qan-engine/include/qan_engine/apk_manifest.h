#pragma once
// The names an Android package declares: read with `aapt dump badging` when aapt is installed,
// otherwise taken from the file name (the package name is the file name without ".apk").
//
//   qan_engine::ApkManifest m = qan_engine::readApkManifest(apkPath);
//   if (!m.error.empty()) refuse(m.error);
//   log("%s read from %s", m.packageName.c_str(), m.source.c_str());   // "aapt" / "fileName"

#include <filesystem>
#include <string>
#include <string_view>

namespace qan_engine {

struct ApkManifest {
    std::string packageName;
    std::string label;
    std::string versionCode;
    std::string versionName;
    std::string source;  // "aapt" or "fileName"
    std::string error;   // set when nothing usable was read
};

ApkManifest readApkManifest(const std::filesystem::path& apk);

// The "package:" and "application-label:" lines of aapt's badging output; error set when
// there is no package name.
ApkManifest parseAaptBadging(std::string_view output);

// The manifest a file name stands for; error set when the name gives no package name.
ApkManifest manifestFromFileName(const std::filesystem::path& file);

}  // namespace qan_engine
