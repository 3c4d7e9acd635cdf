#pragma once
// The per-package settings every program shares ("packageSettings" in the public key-value
// store: package name -> key -> value, with the global settings under "global").
//
//   QANSettingsImpl::sharedInstance().setValue(document, "appconfigjson", "com.example.game");
//   auto useLocal = QANSettingsImpl::sharedInstance().globalValueForKey("use_local_app_config");
//
// The settings window owns the store and may install its own implementation with
// setSharedInstance; until then the public-store one is used. "packageSettings" is kept as
// JSON text, since the store's object values cannot nest dictionaries.
//
// The store also reads two global settings here and tells the settings about its visibility
// and its end; what the settings do then with the health agent, the screenshot program and
// the status bar comes with the settings subsystem, and until then those calls log what they
// were told.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QANMacTessel;

class QANSettingsImpl {
  public:
    static constexpr const char* kPackageSettingsKey = "packageSettings";
    static constexpr const char* kGlobalPackage = "global";

    virtual ~QANSettingsImpl() = default;

    static QANSettingsImpl& sharedInstance();
    static void setSharedInstance(std::shared_ptr<QANSettingsImpl> settings);
    // An implementation over one store (the public store when null).
    static std::shared_ptr<QANSettingsImpl> makePublicStoreSettings(QANMacTessel* store = nullptr);

    virtual void setValue(const nlohmann::json& value, const std::string& key,
                          const std::string& packageName) = 0;
    virtual std::optional<nlohmann::json> valueForKey(const std::string& key,
                                                      const std::string& packageName) = 0;
    std::optional<nlohmann::json> globalValueForKey(const std::string& key) {
        return valueForKey(key, kGlobalPackage);
    }
    void setGlobalValue(const nlohmann::json& value, const std::string& key) {
        setValue(value, key, kGlobalPackage);
    }

    // A boolean setting is on only for true or a non-zero number.
    static bool isOn(const std::optional<nlohmann::json>& value);
    // "closeStoreButtonAction": 0 hides the store's window (also when unset), 1 quits it.
    int64_t globalCloseButtonAction();
    // "showComputerHealthStatusKey": the health agent shows its status item.
    bool showComputerHealthStatus();

    // Why the store ends: 0 quit in front, 1 quit in background mode, 2 restart, 3 quit
    // without prompts, 4 self-uninstall. Only the first call of a process counts.
    void handleStoreWillTerminateWithReason(int64_t reason);
    void resumeVitraneAfterStoreBecameVisible();
    void setupStatusBarOnLaunchWithBackgroundMode(bool backgroundMode, bool userVisibleInstall);
};

struct QANSettingsDefine {
    static const std::vector<std::string>& defaultResolutionLabels();
    static const std::vector<std::string>& defaultAspectRatioLabels();
};
