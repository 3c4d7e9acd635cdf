#pragma once
// What an app bundle's Info.plist says about it.
//
//   QANAppBundle bundle("/apps/Glimbra.app");
//   std::string id = bundle.bundleIdentifier();      // "" when unreadable
//   std::filesystem::path exe = bundle.executablePath();

#include <filesystem>
#include <string>

class QANAppBundle {
  public:
    explicit QANAppBundle(std::filesystem::path bundlePath);

    const std::filesystem::path& path() const { return path_; }
    // Each "" when the Info.plist or the key is missing.
    std::string bundleIdentifier() const { return identifier_; }
    std::string shortVersion() const { return shortVersion_; }
    std::string version() const { return version_; }
    // Contents/MacOS/<CFBundleExecutable>, or the bundle's name without ".app" when the
    // Info.plist names none.
    std::filesystem::path executablePath() const;

    // The ".app" folder that holds `path` (the path itself when it is one), or "" for none.
    static std::filesystem::path enclosingBundle(const std::filesystem::path& path);

  private:
    std::filesystem::path path_;
    std::string identifier_;
    std::string shortVersion_;
    std::string version_;
    std::string executable_;
};
