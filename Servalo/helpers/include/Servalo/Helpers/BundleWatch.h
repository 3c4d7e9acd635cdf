#pragma once
// Judges the file-system events on the applications folder and the shortcut folder: the store
// bundle gone starts the uninstaller, a shortcut bundle gone tells the store to uninstall that
// app with "shortcutUninstall".
//
//   servalo::helpers::BundleWatch watch({.storeBundles = store_bundle::bundlePaths(),
//                                        .shortcutFolder = currentUserShortcutRootPath(),
//                                        .uninstallApp = [] { uninstaller.uninstallApp(); },
//                                        .deliverToStore = [&](auto& m, auto bytes) {
//                                            center.handleToStoreEvent(m, bytes);
//                                        }});
//   watch.handleEvent(path);   // for each changed path, in order
//
// Only whether a path exists now counts, never what the event said happened.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace servalo::helpers {

class BundleWatch {
  public:
    struct Environment {
        std::vector<std::filesystem::path> storeBundles;
        std::filesystem::path shortcutFolder;
        std::function<void()> uninstallApp;
        std::function<void(const nlohmann::json& message, std::string_view bytes)> deliverToStore;
    };

    explicit BundleWatch(Environment environment);

    // One changed path with the watch's own numbers for the log; an empty path is logged and
    // skipped.
    void handleEvent(const std::string& path, std::size_t index = 0, uint32_t flags = 0,
                     uint64_t eventId = 0);
    void handleShortcutUninstallEventWithShortcutName(const std::string& shortcutName);
    void sendShortcutUninstallEventWithShortcutName(const std::string& shortcutName);

    // The "shortcutUninstall" event for the store.
    static nlohmann::json shortcutUninstallEvent(const std::string& shortcutName);

  private:
    bool isStoreBundlePath(const std::filesystem::path& path) const;
    bool anyStoreBundleExists() const;

    Environment env_;
};

}  // namespace servalo::helpers
