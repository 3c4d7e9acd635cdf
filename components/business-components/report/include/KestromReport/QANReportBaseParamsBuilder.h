#pragma once
// Builds the report base parameters from the system-information helpers and the public
// key-value store, and keeps the report session that ties together one use of the store.
//
//   auto& builder = QANReportBaseParamsBuilder::sharedInstance();
//   if (builder.shouldTreatAsPlainWarmStart()) recordWarmStartFromDock();
//   std::string session = builder.refreshReportSession();
//   nlohmann::json base = builder.build().toJSON();
//
// Hardware facts, system version and user names are read once, at creation; screen, power
// and the public store are read at every build. build() and the session check may run on any
// thread; refreshReportSession() has one caller, the store's main thread.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KestromReport/QANReportBaseParams.h"
#include "KestromSysInfo/QANMemoryInfo.h"
#include "KestromSysInfo/QANScreenInfo.h"
#include "KestromSysInfo/QANSystemInfoModels.h"

class QANMacTessel;
class QANSystemInfoHelper;
class QANPeripheralInfoHelper;

class QANReportBaseParamsBuilder {
  public:
    // What the builder stands on; members left empty take the process's shared services.
    struct Environment {
        QANSystemInfoHelper* systemInfoHelper = nullptr;
        QANPeripheralInfoHelper* peripheralInfoHelper = nullptr;
        QANMacTessel* publicStore = nullptr;
        std::function<std::string()> sentu36;
        // The user's preferred languages, first choice first (e.g. "zh-CN").
        std::function<std::vector<std::string>()> preferredLanguages;
        // The country code of the current locale, "" when it names none.
        std::function<std::string()> regionCode;
        std::function<std::string()> makeSessionId;  // an upper-case UUID text
    };

    static QANReportBaseParamsBuilder& sharedInstance();

    explicit QANReportBaseParamsBuilder(Environment environment);
    QANReportBaseParamsBuilder(const QANReportBaseParamsBuilder&) = delete;
    QANReportBaseParamsBuilder& operator=(const QANReportBaseParamsBuilder&) = delete;

    QANReportBaseParams build();
    // Reuses or renews the session id kept in the public store and returns it.
    std::string refreshReportSession();
    bool shouldTreatAsPlainWarmStart();
    bool hasEstablishedSessionInThisProcess() const { return hasEstablishedSession_.load(); }

  private:
    QANMacTessel& store();

    Environment env_;
    std::atomic<bool> hasEstablishedSession_{false};
    // Read once at creation; never written afterwards.
    QANCPUInfo cpuInfo_;
    QANMemoryInfo memoryInfo_;
    QANGraphicsInfos graphicsInfos_;
    QANDiskInfo diskInfo_;
    std::string systemVersion_;
    std::string systemUserName_;
    std::string systemFullUserName_;
};
