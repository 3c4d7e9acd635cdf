#pragma once
// Whether the context-menu feature is on, decided by the remote switch "context_menu_enabled"
// and published as the product-wide flag "tools.contextMenu.featureEnabled.v1" in the public
// key-value store, which the service and the context-menu host read.
//
//   QANContextMenuFeatureGate::start();   // once the SDK bundle is set up; later calls do nothing
//
// Registering the file-manager extension is not built yet, and the feature may only be on
// once its extension is: until then every refresh leaves the flag off and says why.

#include <functional>

class QANMacTessel;

class QANContextMenuFeatureGate {
  public:
    static constexpr const char* kFeatureKey = "tools.contextMenu.featureEnabled.v1";
    static constexpr const char* kRemoteSwitch = "context_menu_enabled";

    struct Environment {
        std::function<bool()> remoteSwitchOn;  // "context_menu_enabled", default off
        QANMacTessel* publicStore = nullptr;
    };

    // Once per process, on the running program's remote configuration and public store.
    static void start();

    explicit QANContextMenuFeatureGate(Environment environment);
    // Reads the switch and publishes the flag.
    void refresh();
    bool desiredEnabled() const { return desiredEnabled_; }

  private:
    Environment env_;
    bool desiredEnabled_ = false;
};
