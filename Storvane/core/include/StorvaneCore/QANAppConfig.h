#pragma once
// The store program's build and runtime configuration: versions from its Info.plist, build
// type, channel and install source, client type, how this launch came about (start type and
// call subtype), main-window size and background mode. Class-level only: any component asks
// without holding a reference.
//
//   QANAppConfig::loadConfig();                        // once, early in start-up
//   std::optional<std::string> channel = QANAppConfig::channel();
//   QANAppConfig::setStartType(2);                     // external call, subtype 5
//   if (QANAppConfig::isBackgroundMode()) ...
//
// What other processes need (versions, channel, start type, background mode, engine
// versions) is mirrored into the public key-value store, where every program's report base
// parameters read it. The process-wide values are guarded, so any thread may read and write.
//
// Start types: 1 store opened directly, 2 external call, 3 tip, 4 cleaner tool, 5 APK entry.
// Call subtypes: 0 unknown, 1 Dock warm start, 2 menu bar, 3 cold-start fallback, 4 local APK
// install, 5 external call, 6 shortcut fallback, 7 cleaner tool, 8 strong tip, 9 system
// notification. A tip start type wins over any other that arrives within 1.5 seconds after it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QANMacTessel;
class QANMainBundle;
class QANStoreDefaults;

class QANAppConfig {
  public:
    // The build's channel; "-1" marks a wildcard package that keeps the machine's channel.
    static const char* const kCompiledChannel;
    static constexpr const char* kWildcardChannel = "-1";
    static constexpr double kTipsProtectionSeconds = 1.5;

    // The engines' versions as syncEngineInfoToTessel copies them.
    struct EngineVersions {
        std::optional<std::string> versionName;
        std::optional<std::string> buildNo;
        std::optional<int64_t> versionCode;
        std::optional<std::string> vmsFullVersion;  // from the cached VM-image configuration
        std::optional<nlohmann::json> gray;         // the engine's Info.plist value "Gray"
        std::optional<std::string> exeVersionName;
        std::optional<std::string> exeBuildNo;
        std::optional<int64_t> exeVersionCode;
    };

    // What the configuration stands on; every empty member takes the running program's.
    struct Environment {
        QANMacTessel* publicStore = nullptr;
        QANStoreDefaults* defaults = nullptr;
        const QANMainBundle* bundle = nullptr;
        std::optional<std::string> compiledChannel;
        std::function<void(const std::optional<std::string>&)> updateCrashReporterChannel;
        std::function<EngineVersions()> engineVersions;
        std::function<double()> monotonicSeconds;
    };

    struct Resolution {
        double width = 0;
        double height = 0;
    };

    // Installs the environment; the values keep their state.
    static void setEnvironment(Environment environment);
    // Puts every process-wide value back to its start value (fixtures reset what they change).
    static void resetProcessValues();

    // The remote-configuration profiles follow the channel: the SDK bundle set-up installs the
    // callback that updates them. Until then a channel change only logs that it was skipped.
    using ChannelProfileSync = std::function<void(const std::optional<std::string>& channel)>;
    static void setChannelProfileSync(ChannelProfileSync sync);

    static void loadConfig();
    static bool hasLoaded();
    static bool isFirstLaunch();
    static bool isFirstLaunchOfCurrentVersion();
    static bool loadAndSetIsFirstLaunch();
    static bool loadAndSetIsFirstLaunchOfCurrentVersion();

    // Read from the Info.plist on every call; none (0) when missing.
    static std::optional<std::string> appVersion();
    static std::optional<std::string> bundleVersion();
    static int64_t bundleVersionNumber();
    static std::optional<std::string> appName();
    static std::optional<std::string> bundleID();
    static int64_t appVersionCode();
    static std::string explicitVersionName();      // "<appVersion>.<bundleVersion>"
    static std::string appVersionWithBuildType();  // "<explicitVersionName>-<buildType>"
    static int64_t minAssociatedEngineVersionCode();
    static int64_t minAssociatedExeEngineVersionCode();
    static std::string buildType();  // "release" when missing
    static std::string buildConfig();
    static bool isDebug();
    static bool isDB();
    static bool isRelease();

    static void syncEngineInfoToTessel();

    static std::optional<std::string> channel();
    static void setChannel(const std::optional<std::string>& channel);
    static std::string installSource();
    static void setInstallSource(const std::optional<std::string>& source);
    static std::optional<std::string> channelIdFromInstallSource();

    static int64_t clientType();
    static void setClientType(int64_t type);
    // -1, 0, 1, 2, 3, 4 and 1000 stay; anything else becomes -1.
    static int64_t toClientType(int64_t value);

    static int64_t startType();
    static int64_t callSubtype();
    static void setStartType(int64_t type);
    static void setStartType(int64_t type, int64_t subtype);
    static void persistStartType();
    static bool isTipsStartTypeProtected();
    static void endTipsStartTypeProtection();
    // "1/直接打开市场" ..., "%ld/unknown" outside the tables.
    static std::string startTypeLabel(int64_t type);
    static std::string callSubtypeLabel(int64_t subtype);
    static int64_t defaultCallSubtypeForStartType(int64_t type);

    static Resolution resolution();
    static void setResolution(double width, double height);
    // "<w>x<h>" of the rounded size; empty when either is 0 or less.
    static std::string resolutionString();

    static bool isBackgroundMode();
    static void setIsBackgroundMode(bool backgroundMode);
    static bool hasSwitchedFromBackground();
    static void setHasSwitchedFromBackground(bool switched);
    static bool isBackgroundModeLaunch();
    static bool isUserVisibleInstallLaunch();
};
