#pragma once
// The facts behind QANEnvInfo, gathered once per collector, and where they come from.
//
//   QANEnvInfoCollector::Environment env;
//   env.publicStore = &store;                      // every null member: the shared instance
//   nlohmann::json info = QANEnvInfoCollector(env).getDefaultInfo();
//
// Each cached group is filled under a lock with a second test of its flag, so it is filled
// once even when several threads ask at the same moment; later readers take no lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromEnv/QANLocale.h"

class QANMacLogin;
class QANMacTessel;
class QANSettingsImpl;
class QANSystemInfoHelper;

class QANEnvInfoCollector {
  public:
    // Every null member takes the shared instance.
    struct Environment {
        QANSystemInfoHelper* systemInfo = nullptr;
        QANMacTessel* publicStore = nullptr;
        QANSettingsImpl* settings = nullptr;
        QANMacLogin* login = nullptr;
        std::function<std::string()> sentu36;
        QANLocale::Getenv getenv;
    };

    static QANEnvInfoCollector& shared();

    explicit QANEnvInfoCollector(Environment environment);

    nlohmann::json getDefaultInfo();
    bool autoPreDownloadEnabled();
    void initializeStaticInfoIfNeeded();
    void initializeVersionInfoIfNeeded();

  private:
    struct StaticFacts {
        std::string cpuVendor;
        int64_t cpuCoreNumber = 0;
        std::string cpuModel;
        std::string architecture;
        std::string systemVersion;
        int64_t physicalMemoryGiB = 0;
        int64_t maxDiskSize = 0;
        std::string deviceName;
    };
    struct VersionFacts {
        std::string mainVersion;
        std::string engineVersion;
        std::string imageVersion;
        std::string channel;
    };

    QANSystemInfoHelper& systemInfo();
    QANMacTessel& publicStore();
    QANSettingsImpl& settings();
    QANMacLogin& login();
    std::string storeText(const char* key);

    Environment env_;
    std::mutex mutex_;  // held while a group is gathered; the flags let readers skip it
    std::atomic<bool> staticDone_{false};
    std::atomic<bool> versionDone_{false};
    StaticFacts static_;
    VersionFacts versions_;
};
