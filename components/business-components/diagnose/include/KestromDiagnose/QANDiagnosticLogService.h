#pragma once
// The log upload service as the diagnostic log sees it; the shared instance stands on
// QANMacLogUpload, tests on a recorder.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QANMacLogUpload/QANMacLogUpload.h"

class QANDiagnosticLogService {
  public:
    virtual ~QANDiagnosticLogService() = default;

    virtual void addExtraFilePath(const std::string& path) = 0;
    virtual void saveLog(const std::optional<std::string>& password,
                         QANMacLogUpload::SaveProgress progress,
                         QANMacLogUpload::SaveCompletion completion, bool useDefaultSavePanel) = 0;
    virtual void uploadAllLogsWithTag(const std::string& tag, const std::string& summary,
                                      double startTime, double endTime,
                                      const std::vector<std::string>& extraIncludedPaths,
                                      QANMacLogUpload::UploadCompletion completion) = 0;

    // QANMacLogUpload::sharedInstance() behind this interface.
    static std::shared_ptr<QANDiagnosticLogService> logUploadService();
};
