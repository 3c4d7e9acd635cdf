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
};

struct QANSettingsDefine {
    static const std::vector<std::string>& defaultResolutionLabels();
    static const std::vector<std::string>& defaultAspectRatioLabels();
};
