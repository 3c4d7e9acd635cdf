#include "KestromDiagnose/QANDiagnosticLogService.h"

namespace {

class LogUploadService final : public QANDiagnosticLogService {
  public:
    void addExtraFilePath(const std::string& path) override {
        QANMacLogUpload::sharedInstance().addExtraFilePath(path);
    }
    void saveLog(const std::optional<std::string>& password, QANMacLogUpload::SaveProgress progress,
                 QANMacLogUpload::SaveCompletion completion, bool useDefaultSavePanel) override {
        QANMacLogUpload::sharedInstance().saveLog(password, std::move(progress),
                                                  std::move(completion), useDefaultSavePanel);
    }
    void uploadAllLogsWithTag(const std::string& tag, const std::string& summary, double startTime,
                              double endTime, const std::vector<std::string>& extraIncludedPaths,
                              QANMacLogUpload::UploadCompletion completion) override {
        QANMacLogUpload::sharedInstance().uploadAllLogsWithTag(
            tag, summary, startTime, endTime, extraIncludedPaths, std::move(completion));
    }
};

}  // namespace

std::shared_ptr<QANDiagnosticLogService> QANDiagnosticLogService::logUploadService() {
    static const std::shared_ptr<QANDiagnosticLogService> service =
        std::make_shared<LogUploadService>();
    return service;
}
