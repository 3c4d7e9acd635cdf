#pragma once
// Gathers the log files the product's programs and engines leave behind and hands them to the
// log upload service: packed into a zip archive the user saves, or the last 24 hours uploaded
// with a summary.
//
//   auto& diag = QANDiagnosticLog::sharedInstance();
//   diag.setUI(myDialogs);                               // the windowed program's dialogs
//   diag.zipDiagnosticLogWithWindwow(true, true, nullptr,
//       [](bool ok, const std::optional<std::string>& zip, const QANError& e) { ... });
//   diag.uploadTodayLogWithSummary("slow start", [](bool ok, const std::string& m) { ... });
//
// Every callback to the caller runs on the main queue. The prompt, the panel and the alerts
// need a UI (setUI); without one they are skipped with a log line, and a prompt counts as
// cancelled.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KestromDiagnose/QANDiagnosticLogService.h"
#include "KestromDiagnose/QANDiagnosticLogUI.h"
#include "qan/dispatch/queue.h"
#include "qan/error/qan_error.h"

class QANDiagnosticLog {
  public:
    using Progress = std::function<void(double progress, const std::string& currentFile)>;
    using ZipCompletion = std::function<void(bool success, const std::optional<std::string>& zip,
                                             const QANError& error)>;
    using UploadCompletion = std::function<void(bool success, const std::string& message)>;

    struct Environment {
        std::shared_ptr<QANDiagnosticLogService> service;
        qan::dispatch::Queue* mainQueue = nullptr;
        std::function<double()> now;  // seconds since 1970
        // Runs the task on the main queue after the menu actions' short pause (0.3 s).
        std::function<void(std::function<void()>)> afterMenuPause;

        static Environment system();
    };

    static QANDiagnosticLog& sharedInstance();

    explicit QANDiagnosticLog(Environment environment);
    QANDiagnosticLog(const QANDiagnosticLog&) = delete;
    QANDiagnosticLog& operator=(const QANDiagnosticLog&) = delete;

    void setUI(std::shared_ptr<QANDiagnosticLogUI> ui);

    // The window of the original call takes no part: the panel floats on its own and the save
    // panel is the log upload service's.
    void zipDiagnosticLogWithWindwow(bool useDefaultProgressPanel, bool useDefaultSavePanel,
                                     Progress progressBlock, ZipCompletion completion);
    void showLogSummaryInputPanelAndUpload(UploadCompletion completion);
    void uploadTodayLogWithSummary(const std::optional<std::string>& summary,
                                   UploadCompletion completion);
    // Menu actions: the archive with panel and save panel, and the prompted upload, each
    // followed by an alert on failure (and, for the upload, on success).
    void zipDiagnosticLog();
    void uploadDiagnosticLog();

    void showLogSaveProgressPanel();
    void updateLogSaveProgress(double progress, const std::string& currentFile);
    void hideLogSaveProgressPanel();
    bool isProgressPanelShown() const { return panelShown_; }

    // The paths registered for an archive, in registration order.
    std::vector<std::string> zipRegistrationPaths() const;
    // The paths passed with an upload, in order.
    std::vector<std::string> uploadIncludedPaths() const;

    // The Logs folder, created when missing; std::nullopt when it cannot be.
    static std::optional<std::string> getLogsDirectoryPath();
    // Application Support + the running program's bundle id (the engine's when it has none),
    // created when missing.
    static std::optional<std::string> getAppSupportDirectoryPath();
    static std::string getWebKitAllFilePath();

  private:
    void onMain(std::function<void()> task);
    std::shared_ptr<QANDiagnosticLogUI> ui() const;

    Environment env_;
    mutable std::mutex uiMutex_;
    std::shared_ptr<QANDiagnosticLogUI> ui_;
    // Shown and hidden on the main queue; read from any thread.
    std::atomic<bool> panelShown_{false};
};
