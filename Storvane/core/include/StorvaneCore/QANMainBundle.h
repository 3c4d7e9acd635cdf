#pragma once
// The store program's own bundle, and what its Info.plist says.
//
//   const QANMainBundle& bundle = QANMainBundle::main();
//   std::optional<std::string> version = bundle.stringForInfoKey("CFBundleShortVersionString");
//   std::filesystem::path resources = bundle.resourcesPath();
//
// The running bundle is the ".app" folder holding the executable as
// "<X>.app/Contents/MacOS/<name>" (from /proc/self/exe); a program that runs outside a bundle
// has none, and every Info.plist value is then missing. The Info.plist is read afresh on each
// call, so a bundle replaced on disk answers with its new values.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QANMainBundle {
  public:
    static const QANMainBundle& main();

    // An empty path is a program without a bundle.
    explicit QANMainBundle(std::filesystem::path bundlePath);

    // The ".app" folder of an executable laid out as a bundle's, or an empty path.
    static std::filesystem::path bundleOfExecutable(const std::filesystem::path& executable);

    const std::filesystem::path& bundlePath() const { return bundlePath_; }
    std::filesystem::path resourcesPath() const;
    std::filesystem::path infoPlistPath() const;

    std::optional<nlohmann::json> infoDictionary() const;
    std::optional<nlohmann::json> objectForInfoKey(const std::string& key) const;
    // The value when it is text.
    std::optional<std::string> stringForInfoKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;

  private:
    std::filesystem::path bundlePath_;
};
