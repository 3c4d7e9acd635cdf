#pragma once
// Sets the SDK bundle up for the store, once, first thing at launch: crash reporting,
// analytics, remote configuration and resource delivery under the identifier "main", then the
// updaters of the store and both engines. Class-level only.
//
//   CorvexManager::setupCorvex([](bool success, const QANError& error) { ... });  // main queue
//   if (CorvexManager::isInitialied()) CorvexManager::switchUser(openId);
//
// The application ids and keys come from backend.json (the "apps" entry "main", filled in by
// the bundle's set-up; see CorvexConfigManager for the updaters'); none is built in, and the
// set-up never logs them. A failed set-up is logged, still counts as initialised, still sets
// the updaters up and is handed to the caller; only the context-menu feature gate is not
// started. Channel changes reach the profiles only once the bundle has called back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Corvex/CorvexConfig.h"
#include "qan/error/qan_error.h"

struct QANMacUpdateConfig;

class CorvexManager {
  public:
    static constexpr const char* kIdentifier = "main";

    using Completion = std::function<void(bool success, const QANError& error)>;

    // What the set-up calls; every empty member takes the running program's.
    struct Environment {
        std::function<void(const CorvexConfig&, Completion)> setupBundle;
        std::function<void(const QANMacUpdateConfig&)> setupUpdaters;
        std::function<void()> startFeatureGate;
        std::function<void(const std::optional<std::string>&)> switchUser;
        std::function<void(bool isTestEnvironment)> switchEnvironment;
    };
    static void setEnvironment(Environment environment);
    // The running program's environment, and not initialised (fixtures reset what they change).
    static void resetProcessValues();

    static void setupCorvex(Completion completion);
    static bool isInitialied();
    static void switchUser(const std::optional<std::string>& userId);
    // Non-zero selects the test environment.
    static void switchEnvironment(int64_t environment);
    // Application Support + "com.velmora.qanmac".
    static std::string getDeponaResourcePath();

    // The bundle configuration as setupCorvex fills it.
    static CorvexConfig createCorvexConfig();
};
