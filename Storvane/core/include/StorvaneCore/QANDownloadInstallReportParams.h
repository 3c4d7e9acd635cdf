#pragma once
// The parameters of every download and install event, filled from the app's download record.
//
//   QANDownloadInstallReportParams params(&model);
//   params.updateType = "2";
//   nlohmann::json sent = params.reportParams();   // absent fields are left out

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromBase/QANBaseModel.h"

class QANApkInfoModel;

class QANDownloadInstallReportParams : public QANBaseModel {
  public:
    QANDownloadInstallReportParams() = default;
    // No record gives an empty record (with a warning).
    explicit QANDownloadInstallReportParams(const QANApkInfoModel* model);
    QANDownloadInstallReportParams(const QANDownloadInstallReportParams&) = default;
    QANDownloadInstallReportParams& operator=(const QANDownloadInstallReportParams&) = default;

    // "exe" for a Windows program, "apk" otherwise.
    static std::string formatTypeFor(const QANApkInfoModel& model);

    std::optional<std::string> pkgname;
    std::optional<std::string> appname;
    std::optional<std::string> downloadId;
    std::optional<std::string> taskId;
    std::optional<std::string> downloadTaskId;
    std::optional<std::string> appid;
    std::optional<std::string> engineName;
    std::optional<std::string> adModuleType;
    std::optional<std::string> pgid;
    std::optional<std::string> cardid;
    std::optional<std::string> eid;
    std::optional<std::string> openPgid;
    std::optional<std::string> openCardid;
    std::optional<std::string> traceId;
    std::optional<std::string> lastTraceId;
    std::optional<std::string> requestId;
    std::optional<std::string> actionType;
    std::optional<std::string> installFrom;
    std::optional<std::string> fromAppName;
    std::optional<std::string> parentCateId;
    std::optional<std::string> gameType;
    std::optional<std::string> versionName;
    std::optional<std::string> versionCode;
    std::optional<std::string> md5;
    std::optional<std::string> apkUrl;
    std::optional<std::string> size;
    std::optional<std::string> updateType;
    std::optional<std::string> lastInstallVersionCode;
    std::optional<std::string> lastInstallVersionName;
    std::optional<std::string> formatType;
    std::optional<std::string> vmCallerTag;
    std::optional<std::string> finalize;
    std::optional<std::string> errorCode;
    std::optional<std::string> errorDomain;
    std::optional<std::string> errorMessage;
    std::optional<std::string> installReportVersion;

    nlohmann::json reportParams() const { return toJSON(); }

    QANPropertyKeyTable qan_additionalCustomPropertyMapper() const override {
        return {{"cardid", {"card_id"}}};
    }

  protected:
    void declareProperties(QANPropertyList& list) override;
};
