#pragma once
// Event reporting for every program of the product, over the analytics SDK.
//
//   auto& report = QANMacDataReport::sharedInstance();
//   report.setupWithAppKey(analyticsKey, /*isRelease=*/true);
//   report.setCommonParamsBlock([] { return nlohmann::json{{"uid", currentUser()}}; });
//   report.setPelinO16(q16, q36);
//   report.reportEventCode("QAN_OPEN", "open_settings", nlohmann::json{{"from", "menu"}});
//
// Events may be reported from any thread. Once the program has finished launching, the logs are
// uploaded at most once a day while the device identifier stays empty (remote switch
// "sentu36_empty_log_upload", off by default).

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QANMacCrell/QANMacServiceHooks.h"
#include "qan/notify/observer_token.h"

class ZirizReport;
namespace qanmac_data_report::testing {
void resetDataReport();
}

inline constexpr const char* QANMacDataReportSentu36EmptyLastUploadTimeKey =
    "QANMacDataReport_Sentu36EmptyLastUploadTime";

// The services the facade asks besides the analytics SDK; missing ones answer defaults, and a
// missing device-identifier query asks QANMacSentu.
struct QANMacDataReportHooks {
    QANMacServiceHooks services;
    std::function<std::string()> sentu36;
};

class QANMacDataReport {
  public:
    // A block answering none, or something that is not an object, gives no common parameters.
    using CommonParamsBlock = std::function<std::optional<nlohmann::json>()>;

    static QANMacDataReport& sharedInstance();

    explicit QANMacDataReport(ZirizReport& ziriz);
    ~QANMacDataReport();
    QANMacDataReport(const QANMacDataReport&) = delete;
    QANMacDataReport& operator=(const QANMacDataReport&) = delete;

    void setupWithAppKey(const std::string& appKey, bool isRelease);
    void setPelinO16(const std::string& sentu16, const std::string& sentu36);
    void setPelinVersion(const std::string& pelinVersion);

    // `data` that is not an object counts as none; a common parameter replaces an event value
    // of the same key.
    void reportEventCode(const std::string& eventCode, const std::optional<nlohmann::json>& data);
    void reportEventCode(const std::string& eventCode, const std::optional<std::string>& eventName,
                         const std::optional<nlohmann::json>& data);

    nlohmann::json commonParams() const;
    bool checkSetUp() const;

    void applicationWillEnterForeground();
    void applicationDidEnterBackground();

    void checkAndUploadForEmptySentu36();
    bool hasUploadedSentu36EmptyInLast24Hours() const;

    void setHooks(QANMacDataReportHooks hooks);
    void setCommonParamsBlock(CommonParamsBlock block);
    // A place for callers' common values; the facade itself does not read it.
    void setCommonParamDict(nlohmann::json dict);
    nlohmann::json commonParamDict() const;

    std::string appKey() const;
    bool isRelease() const;
    bool isInBackground() const;
    bool hasUploadedSentu36EmptyInCurrentLifecycle() const;
    const std::string& deviceModel() const { return deviceModel_; }
    const std::string& macVersion() const { return macVersion_; }
    const std::string& appVersion() const { return appVersion_; }

  private:
    friend void qanmac_data_report::testing::resetDataReport();

    ZirizReport& ziriz_;
    const std::string deviceModel_;
    const std::string macVersion_;
    const std::string appVersion_;

    mutable std::mutex mutex_;
    std::string appKey_;
    bool isRelease_ = false;
    bool isInBackground_ = false;
    bool uploadedInLifecycle_ = false;
    // Keeps a second check from starting another upload while one runs.
    bool uploadRunning_ = false;
    CommonParamsBlock commonParamsBlock_;
    nlohmann::json commonParamDict_ = nlohmann::json::object();
    QANMacDataReportHooks hooks_;
    std::vector<qan::notify::ObserverToken> observers_;
};
