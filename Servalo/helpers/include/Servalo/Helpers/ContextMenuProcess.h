#pragma once
// The context-menu host's process control: whether the feature is on, and the background
// start of the host "Ravelin" from the store bundle (nothing when it already runs).
//
//   ContextMenuProcess control(publicStore, store_bundle::bundlePaths());
//   if (control.isFeatureEnabled()) control.ensureBackgroundRunning();

#include <filesystem>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "Servalo/PublicKeyValueStore.h"

namespace servalo::helpers {

inline constexpr const char* kContextMenuFeatureKey = "tools.contextMenu.featureEnabled.v1";
inline constexpr const char* kContextMenuConfigKey = "tools.contextMenu.config.v1";
inline constexpr const char* kContextMenuHostProgram = "Ravelin";
inline constexpr const char* kContextMenuBackgroundArgument = "--background";

class ContextMenuProcess {
  public:
    enum class Outcome {
        FeatureOff,
        ConfigOff,
        AlreadyRunning,
        Missing,
        NotOurs,
        StartFailed,
        Started
    };

    // `storeBundles` in the order they are tried; the store must outlive this object.
    ContextMenuProcess(PublicKeyValueStore& store, std::vector<std::filesystem::path> storeBundles);

    bool isFeatureEnabled() const;
    Outcome ensureBackgroundRunning();

    // <bundle>/Contents/Helpers/Ravelin.
    static std::filesystem::path hostOf(const std::filesystem::path& bundle);

  private:
    std::optional<std::filesystem::path> existingHost() const;
    bool configEnabled() const;
    bool hostRunning(const std::filesystem::path& host) const;

    PublicKeyValueStore& store_;
    std::vector<std::filesystem::path> storeBundles_;
    pid_t started_ = -1;  // the last host we started; /proc may not name it yet
};

}  // namespace servalo::helpers
