#pragma once
// One instance of the upgrade SDK: starts with a configuration, keeps the target's gray-release
// update configuration from the remote-configuration service and drives update checks.
//
//   auto upgrader = LoderoUpgrader::create();
//   QANError error;
//   if (!upgrader->startWithConfiguration(config, logCallback, delegate, &error)) report(error);
//   upgrader->updateConfigWithCompletion([](auto model, const QANError& error) { ... });
//
// The end of a start is reported on the main thread through the delegate's
// didFinishStartWithError. Without a configuration source, configuration pulls fail with a
// clear error. From then on the configuration's update mode decides the scheduled pulls, and
// automaticallyChecksForUpdates a background check every updateCheckInterval. A verified
// update replaces the configured bundle (or the running program's) and the program named in
// the install settings is started again.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qan/dispatch/timer.h"
#include "qan/error/qan_error.h"
#include "upgrade/LULogCallback.h"
#include "upgrade/LUUpgradeModel.h"
#include "upgrade/LoderoExternalUpgraderDelegate.h"
#include "upgrade/LoderoUpgradeConfiguration.h"

// Where the gray-release configuration comes from (the remote-configuration service).
struct LUConfigSource {
    // The value held under the key, or none.
    std::function<std::optional<std::string>(const std::string& key)> cachedValue;
    // Pulls the value from the release service; the completion gets the JSON or an error.
    std::function<void(const std::string& key,
                       std::function<void(std::optional<std::string>, const QANError&)>)>
        pull;
};

// Where updates are installed and how the updated program is started again.
struct LUInstallSettings {
    // The bundle updated when the configuration names none (the running program's bundle).
    std::string runningBundlePath;
    // Program and arguments started after an install; empty: no relaunch.
    std::vector<std::string> relaunchArgv;
};

// Installs a downloaded archive whose signature has been verified.
using LUUpdateInstaller =
    std::function<bool(const std::string& archivePath, const SUAppcastItem& item, QANError* error)>;

class LoderoUpgrader : public std::enable_shared_from_this<LoderoUpgrader> {
  public:
    static constexpr char kErrorDomain[] = "com.lodero.macupgrade";
    // Lower-case word in the name of every download file the framework writes; clean-ups look
    // for it.
    static constexpr char kDownloadMarker[] = "lodero_update";

    using ConfigCompletion =
        std::function<void(const std::optional<LUUpgradeModel>&, const QANError&)>;

    static std::shared_ptr<LoderoUpgrader> create();
    ~LoderoUpgrader();

    // The delegate is held weakly. A log callback is installed for every instance.
    bool startWithConfiguration(std::shared_ptr<const LoderoUpgradeConfiguration> configuration,
                                std::shared_ptr<LULogCallback> logCallback,
                                std::weak_ptr<LoderoExternalUpgraderDelegate> delegate,
                                QANError* error);

    void checkForUpdates();
    void checkForUpdatesInBackground();
    void checkForFeedUpdates();
    void checkForFeedUpdatesInBackground();

    std::optional<LUUpgradeModel> getConfigModelWithError(QANError* error);
    void updateConfigWithCompletion(ConfigCompletion completion);
    void setProfileValue(const std::string& value, const std::string& key);
    void switchGuid(const std::string& guid);
    void switchSentu(const std::string& sentu);
    // Empty when no configuration is held.
    nlohmann::json getVersionInfo() const;

    void setConfigSource(LUConfigSource source);
    // Replaces the bundle installer, which unpacks the archive over the configured bundle.
    void setInstaller(LUUpdateInstaller installer);
    void setInstallSettings(LUInstallSettings settings);
    bool isStarted() const;
    std::string guid() const;
    std::string sentu() const;
    std::map<std::string, std::string> profiles() const;
    // "gray_pkg_<appId>"
    std::string configKey() const;

  private:
    LoderoUpgrader() = default;
    enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3 };
    static void log(Level level, const std::string& text);
    void finishStartOnManagerQueue();
    void check(bool refreshConfiguration, bool userInitiated);
    // One run of the software-update framework: feed, choice, download, signature, install.
    void runUpdateCycle(SUUpdateCheck kind);
    void downloadAndInstall(const SUAppcastItem& item, SUUpdateCheck kind,
                            SUUserUpdateChoice choice);
    // Background checks and configuration pulls that the configuration asks for.
    void scheduleTimers(const LoderoUpgradeConfiguration& config);
    // Downloads and verifies; the archive is removed when the returned holder goes.
    std::shared_ptr<const std::string> downloadVerified(const SUAppcastItem& item,
                                                        SUUpdateCheck kind);
    void install(const SUAppcastItem& item, SUUpdateCheck kind, const std::string& archive);
    bool installBundle(const std::string& archive, const SUAppcastItem& item, QANError* error);
    void relaunchAfter(const SUAppcastItem& item);
    void finishCycle(SUUpdateCheck kind, const std::optional<QANError>& error);
    void abortCycle(SUUpdateCheck kind, const QANError& error);
    bool requireStarted(const char* func, int line, const std::string& what) const;
    void switchIdentity(std::string LoderoUpgrader::*field, const std::string& value,
                        const char* name, const char* func, int line);

    mutable std::mutex mutex_;
    std::shared_ptr<const LoderoUpgradeConfiguration> configuration_;
    std::weak_ptr<LoderoExternalUpgraderDelegate> delegate_;
    LUConfigSource source_;
    LUUpdateInstaller installer_;
    LUInstallSettings installSettings_;
    std::vector<std::unique_ptr<qan::dispatch::Timer>> timers_;
    bool started_ = false;
    bool managerStarted_ = false;
    std::string guid_;
    std::string sentu_;
    std::map<std::string, std::string> profiles_;
};
