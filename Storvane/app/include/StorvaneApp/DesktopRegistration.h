#pragma once
// Registers an installed store bundle with the desktop: a freedesktop entry
// "<applications entries>/com.velmora.qanmac.desktop" whose Exec starts the bundle's executable
// with the opened URL ("%u"), the bundle's icon, and the store as the handler of the "qan" and
// "pavlow" schemes. The desktop's own database is refreshed in the background when its tool
// exists.
//
//   std::string error;
//   if (!DesktopRegistration::registerBundle(installedBundle, error)) log(error);
//
// The entry is written atomically. A path the entry format cannot carry safely (control
// characters) is refused.

#include <filesystem>
#include <optional>
#include <string>

class DesktopRegistration {
  public:
    static constexpr const char* kEntryName = "com.velmora.qanmac.desktop";
    static constexpr const char* kIconName = "com.velmora.qanmac";

    [[nodiscard]] static bool registerBundle(const std::filesystem::path& bundle,
                                             std::string& error);
    static std::filesystem::path entryPath();
    // The entry's text for a bundle; none when the executable path cannot be written into it.
    static std::optional<std::string> entryText(const std::filesystem::path& bundle,
                                                const std::string& name);
    // One Exec argument, quoted and escaped as the desktop entry format asks.
    static std::optional<std::string> execArgument(const std::string& argument);
};
