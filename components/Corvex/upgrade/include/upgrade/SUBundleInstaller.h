#pragma once
// Installs a verified update archive (a zip holding one bundle) over a bundle on disk.
//
//   SUBundleTarget target{"/opt/Engine.app", "com.example.engine", "2.0"};
//   QANError error;
//   if (!SUBundleInstaller::install("/tmp/update.zip", target, &error)) report(error);
//
// The archive is unpacked into a fresh "<bundle>.update-XXXXXX" folder next to the target,
// its "Contents/Info.plist" must name the expected bundle identifier and version, and only
// then is it exchanged with the target in one rename. Any failure leaves the target untouched.
// Entries with absolute paths or ".." components, and symbolic links that do not point down
// from their own folder, are refused.

#include <string>

#include "qan/error/qan_error.h"

struct SUBundleTarget {
    std::string bundlePath;
    std::string bundleId;
    std::string version;
};

class SUBundleInstaller {
  public:
    static constexpr char kErrorDomain[] = "com.lodero.macupgrade.install";
    static bool install(const std::string& archivePath, const SUBundleTarget& target,
                        QANError* error);
};
