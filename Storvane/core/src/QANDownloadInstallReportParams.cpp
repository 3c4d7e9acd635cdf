#include "StorvaneCore/QANDownloadInstallReportParams.h"

#include "StoreLog.h"
#include "StorvaneDownloadButton/QANApkInfoModel.h"

namespace {

std::optional<std::string> nonEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::string QANDownloadInstallReportParams::formatTypeFor(const QANApkInfoModel& model) {
    return model.isExeApp() ? "exe" : "apk";
}

QANDownloadInstallReportParams::QANDownloadInstallReportParams(const QANApkInfoModel* model) {
    if (!model) {
        STORE_LOG_WARN("QANDownloadInstallReportParams", "[初始化警告] model 为空");
        return;
    }
    pkgname = model->pkgName;
    appname = model->name;
    downloadId = nonEmpty(model->downloadSessionId);
    taskId = model->businessTaskId;
    downloadTaskId = model->downloadTaskId;
    appid = nonEmpty(model->appId);
    pgid = model->reportPageId;
    cardid = model->reportCardId;
    eid = model->reportElementId;
    actionType = model->actionType;
    installFrom = nonEmpty(model->installFrom);
    fromAppName = model->fromAppName;
    if (model->parentCateId != 0) parentCateId = std::to_string(model->parentCateId);
    if (model->gameType != 0) gameType = std::to_string(model->gameType);
    versionName = nonEmpty(model->versionName);
    versionCode = nonEmpty(model->versionCode);
    md5 = nonEmpty(model->md5);
    apkUrl = nonEmpty(model->apkUrl);
    if (model->size > 0) size = std::to_string(model->size);
    lastInstallVersionCode = nonEmpty(model->lastInstallVersionCode);
    lastInstallVersionName = nonEmpty(model->lastInstallVersionName);
    formatType = formatTypeFor(*model);
    vmCallerTag = nonEmpty(model->vmCallerTag);
    finalize = model->finalize ? "1" : "0";
    installReportVersion = "1.0";
    STORE_LOG_INFO("QANDownloadInstallReportParams", "[初始化] pkg=%@ params=%@",
                   model->pkgName.c_str(), toJSONString().c_str());
}

void QANDownloadInstallReportParams::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("pkgname", pkgname);
    list.add("appname", appname);
    list.add("downloadId", downloadId);
    list.add("taskId", taskId);
    list.add("downloadTaskId", downloadTaskId);
    list.add("appid", appid);
    list.add("engineName", engineName);
    list.add("adModuleType", adModuleType);
    list.add("pgid", pgid);
    list.add("cardid", cardid);
    list.add("eid", eid);
    list.add("openPgid", openPgid);
    list.add("openCardid", openCardid);
    list.add("traceId", traceId);
    list.add("lastTraceId", lastTraceId);
    list.add("requestId", requestId);
    list.add("actionType", actionType);
    list.add("installFrom", installFrom);
    list.add("fromAppName", fromAppName);
    list.add("parentCateId", parentCateId);
    list.add("gameType", gameType);
    list.add("versionName", versionName);
    list.add("versionCode", versionCode);
    list.add("md5", md5);
    list.add("apkUrl", apkUrl);
    list.add("size", size);
    list.add("updateType", updateType);
    list.add("lastInstallVersionCode", lastInstallVersionCode);
    list.add("lastInstallVersionName", lastInstallVersionName);
    list.add("formatType", formatType);
    list.add("vmCallerTag", vmCallerTag);
    list.add("finalize", finalize);
    list.add("errorCode", errorCode);
    list.add("errorDomain", errorDomain);
    list.add("errorMessage", errorMessage);
    list.add("installReportVersion", installReportVersion);
}
