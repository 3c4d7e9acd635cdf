#include "StorvaneUpdates/QANClientUpdateReporter.h"

#include "KestromReport/QANJXDataReport.h"

QANClientUpdateReporter& QANClientUpdateReporter::sharedInstance() {
    static QANClientUpdateReporter reporter;
    return reporter;
}

QANClientUpdateReporter::QANClientUpdateReporter(Sink sink) : sink_(std::move(sink)) {
    if (!sink_) {
        sink_ = [](const std::string& code, const nlohmann::json& params) {
            QANJXDataReporter().reportEventCode(code, params);
        };
    }
}

void QANClientUpdateReporter::report(const char* code, int64_t errorCode, const std::string& msg,
                                     const std::string& formatType) {
    nlohmann::json params = {{"code", errorCode}, {"msg", msg}};
    if (!formatType.empty()) params["format_type"] = formatType;
    sink_(code, params);
}

void QANClientUpdateReporter::reportEngineFindValidUpdateEventWithFormatType(
    const std::string& formatType) {
    report(kEngineFindValidUpdateEvent, 0, "", formatType);
}

void QANClientUpdateReporter::reportEngineWillDownloadUpdateEventWithFormatType(
    const std::string& formatType) {
    report(kEngineWillDownloadUpdateEvent, 0, "", formatType);
}

void QANClientUpdateReporter::reportEngineDidDownloadUpdateEventWithFormatType(
    const std::string& formatType) {
    report(kEngineDidDownloadUpdateEvent, 0, "", formatType);
}

void QANClientUpdateReporter::reportEngineWillExtractUpdateEventWithFormatType(
    const std::string& formatType) {
    report(kEngineWillExtractUpdateEvent, 0, "", formatType);
}

void QANClientUpdateReporter::reportEngineDidExtractUpdateEventWithFormatType(
    const std::string& formatType) {
    report(kEngineDidExtractUpdateEvent, 0, "", formatType);
}

void QANClientUpdateReporter::reportEngineFailedToDownloadUpdateEvent(
    int64_t code, const std::string& errorMsg, const std::string& formatType) {
    report(kEngineFailedToDownloadUpdateEvent, code, errorMsg, formatType);
}

void QANClientUpdateReporter::reportEngineCheckForUpdateFinishedEvent(
    int64_t code, const std::string& msg, const std::string& formatType) {
    report(kEngineCheckForAppcastUpdateFinishedEvent, code, msg, formatType);
}

void QANClientUpdateReporter::reportMarketFindValidUpdateEvent() {
    report(kMarketFindValidUpdateEvent, 0, "", "");
}

void QANClientUpdateReporter::reportMarketWillDownloadUpdateEvent() {
    report(kMarketWillDownloadUpdateEvent, 0, "", "");
}

void QANClientUpdateReporter::reportMarketDidDownloadUpdateEvent() {
    report(kMarketDidDownloadUpdateEvent, 0, "", "");
}

void QANClientUpdateReporter::reportMarketWillExtractUpdateEvent() {
    report(kMarketWillExtractUpdateEvent, 0, "", "");
}

void QANClientUpdateReporter::reportMarketDidExtractUpdateEvent() {
    report(kMarketDidExtractUpdateEvent, 0, "", "");
}

void QANClientUpdateReporter::reportMarketFailedToDownloadUpdateEvent(int64_t code,
                                                                      const std::string& errorMsg) {
    report(kMarketFailedToDownloadUpdateEvent, code, errorMsg, "");
}

void QANClientUpdateReporter::reportMarketCheckForUpdateFinishedEvent(int64_t code,
                                                                      const std::string& msg) {
    report(kMarketCheckForAppcastUpdateFinishedEvent, code, msg, "");
}
