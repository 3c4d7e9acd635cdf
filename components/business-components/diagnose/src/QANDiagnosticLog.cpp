#include "KestromDiagnose/QANDiagnosticLog.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "DiagnosticLogLocations.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

#define DIAG_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANDiagnosticLog", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

constexpr int kDebug = 1;
constexpr int kInfo = 2;
constexpr int kError = 4;
constexpr double kUploadWindowSeconds = 86400;
constexpr const char* kUploadTag = "debug";

// Each folder directly inside `folder`; a folder that cannot be listed gives none (logged).
std::vector<std::string> subFolders(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        DIAG_LOG(kInfo, "读取 Logs 目录失败: %@", ec.message().c_str());
        return found;
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            found.push_back(entry.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The folders in the product log folder whose names begin with "com.velmora.qanmac.".
std::vector<std::string> programLogFolders(const diagnose::LogLocations& at) {
    std::vector<std::string> found;
    for (const std::string& folder : subFolders(at.productLogFolder())) {
        if (fs::path(folder).filename().string().starts_with("com.velmora.qanmac.")) {
            found.push_back(folder);
        }
    }
    return found;
}

std::string bundleIdentifierOrEngine() {
    std::string id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    return id.empty() ? "com.velmora.qanmac.engine" : id;
}

std::optional<std::string> createdFolder(const fs::path& folder, const char* failureFormat) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        std::fprintf(stderr, failureFormat, folder.c_str(), ec.message().c_str());
        std::fputc('\n', stderr);
        return std::nullopt;
    }
    return folder.string();
}

}  // namespace

QANDiagnosticLog::Environment QANDiagnosticLog::Environment::system() {
    Environment env;
    env.service = QANDiagnosticLogService::logUploadService();
    env.mainQueue = &qan::dispatch::mainQueue();
    env.now = [] {
        using namespace std::chrono;
        return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
    };
    env.afterMenuPause = [](std::function<void()> task) {
        qan::dispatch::after(std::chrono::milliseconds(300), qan::dispatch::mainQueue(),
                             std::move(task));
    };
    return env;
}

QANDiagnosticLog& QANDiagnosticLog::sharedInstance() {
    static QANDiagnosticLog instance(Environment::system());
    return instance;
}

QANDiagnosticLog::QANDiagnosticLog(Environment environment) : env_(std::move(environment)) {}

void QANDiagnosticLog::setUI(std::shared_ptr<QANDiagnosticLogUI> ui) {
    std::lock_guard lock(uiMutex_);
    ui_ = std::move(ui);
}

std::shared_ptr<QANDiagnosticLogUI> QANDiagnosticLog::ui() const {
    std::lock_guard lock(uiMutex_);
    return ui_;
}

void QANDiagnosticLog::onMain(std::function<void()> task) {
    env_.mainQueue->async(std::move(task));
}

std::vector<std::string> QANDiagnosticLog::zipRegistrationPaths() const {
    diagnose::LogLocations at = diagnose::LogLocations::current();
    std::vector<std::string> paths = diagnose::fixedLogFiles();
    if (at.logs) {
        paths.push_back(at.engineLogFolder().string());
        paths.push_back(at.wineLogFolder().string());
        for (const std::string& folder : programLogFolders(at)) {
            paths.push_back(folder);
        }
        paths.push_back(at.installationLog().string());
        paths.push_back(at.serviceErrorFile().string());
        paths.push_back(at.serviceLogFolder().string());
    }
    paths.push_back((at.engineRootFromAppSupport / "crash_logs").string());
    if (at.engineRootFromHome) {
        paths.push_back((*at.engineRootFromHome / "aosp_hang_logs").string());
        paths.push_back((*at.engineRootFromHome / "crash_logs").string());
    }
    return paths;
}

std::vector<std::string> QANDiagnosticLog::uploadIncludedPaths() const {
    diagnose::LogLocations at = diagnose::LogLocations::current();
    std::vector<std::string> paths;
    auto append = [&paths](const std::vector<std::string>& more) {
        paths.insert(paths.end(), more.begin(), more.end());
    };
    if (at.logs) {
        append(subFolders(at.engineLogFolder()));
        paths.push_back((at.wineLogFolder() / "qan_wine.log").string());
        append(subFolders(at.wineLogFolder()));
        for (const std::string& folder : programLogFolders(at)) {
            append(subFolders(folder));
        }
        paths.push_back(at.installationLog().string());
        paths.push_back(at.serviceLogFolder().string());
    }
    if (at.engineRootFromHome) {
        paths.push_back((*at.engineRootFromHome / "crash_logs").string());
        paths.push_back((*at.engineRootFromHome / "aosp_hang_logs").string());
    }
    append(diagnose::fixedLogFiles());
    return paths;
}

void QANDiagnosticLog::zipDiagnosticLogWithWindwow(bool useDefaultProgressPanel,
                                                   bool useDefaultSavePanel, Progress progressBlock,
                                                   ZipCompletion completion) {
    for (const std::string& path : zipRegistrationPaths()) {
        env_.service->addExtraFilePath(path);
    }
    if (useDefaultProgressPanel) {
        onMain([this] { showLogSaveProgressPanel(); });
    }
    env_.service->saveLog(
        std::nullopt,
        [this, useDefaultProgressPanel, progressBlock](const std::string& path, double fraction) {
            onMain([this, useDefaultProgressPanel, progressBlock, path, fraction] {
                if (useDefaultProgressPanel) {
                    updateLogSaveProgress(fraction, path);
                }
                if (progressBlock) {
                    progressBlock(fraction, path);
                }
            });
        },
        [this, completion](bool success, const std::optional<std::string>& zip,
                           const QANError& error) {
            onMain([this, completion, success, zip, error] {
                hideLogSaveProgressPanel();
                if (completion) {
                    completion(success, zip, error);
                }
            });
        },
        useDefaultSavePanel);
}

void QANDiagnosticLog::uploadTodayLogWithSummary(const std::optional<std::string>& summary,
                                                 UploadCompletion completion) {
    const double now = std::floor(env_.now());
    const std::string text = summary.value_or("");
    DIAG_LOG(kInfo, "开始上传日志，tag: %@, summary: %@", kUploadTag, text.c_str());
    std::vector<std::string> paths = uploadIncludedPaths();
    diagnose::LogLocations at = diagnose::LogLocations::current();
    if (at.logs) {
        env_.service->addExtraFilePath(at.serviceErrorFile().string());
    }
    env_.service->uploadAllLogsWithTag(
        kUploadTag, text, now - kUploadWindowSeconds, now, paths,
        [this, completion](bool success, const std::string& message) {
            onMain([completion, success, message] {
                if (completion) {
                    completion(success, message);
                }
            });
        });
}

void QANDiagnosticLog::showLogSummaryInputPanelAndUpload(UploadCompletion completion) {
    std::shared_ptr<QANDiagnosticLogUI> ui = this->ui();
    DIAG_LOG(kInfo, "弹出日志上传摘要输入框");
    auto cancelled = [this, completion] {
        DIAG_LOG(kInfo, "用户取消日志上传");
        onMain([completion] {
            if (completion) {
                completion(false, "User cancel");
            }
        });
    };
    if (!ui) {
        DIAG_LOG(kError, "no UI for the log summary prompt");
        cancelled();
        return;
    }
    ui->promptSummary("建议输入日志摘要，检索定位更高效", "请输入日志摘要（可选）", "发送", "取消",
                      [this, completion, cancelled](const std::optional<std::string>& text) {
                          if (!text) {
                              cancelled();
                              return;
                          }
                          DIAG_LOG(kInfo, "用户点击发送日志，摘要: %@", text->c_str());
                          uploadTodayLogWithSummary(*text, completion);
                      });
}

void QANDiagnosticLog::zipDiagnosticLog() {
    env_.afterMenuPause([this] {
        zipDiagnosticLogWithWindwow(
            true, true, nullptr,
            [this](bool success, const std::optional<std::string>& zip, const QANError& error) {
                if (success) {
                    DIAG_LOG(kInfo, "诊断日志保存成功，zip路径: %@", zip.value_or("").c_str());
                    return;
                }
                std::string reason = error.message.empty() ? "未知错误" : error.message;
                if (std::shared_ptr<QANDiagnosticLogUI> ui = this->ui()) {
                    ui->showNoBlockAlert("诊断日志保存失败", reason);
                }
                DIAG_LOG(kError, "诊断日志保存失败: %@", reason.c_str());
            });
    });
}

void QANDiagnosticLog::uploadDiagnosticLog() {
    env_.afterMenuPause([this] {
        showLogSummaryInputPanelAndUpload([this](bool success, const std::string& message) {
            std::shared_ptr<QANDiagnosticLogUI> ui = this->ui();
            if (success) {
                if (ui) ui->showAlert("上传成功", "");
                DIAG_LOG(kInfo, "日志上传成功");
                return;
            }
            std::string reason = message.empty() ? "未知错误" : message;
            if (ui) ui->showAlert("上传失败", reason);
            DIAG_LOG(kError, "日志上传失败: %@", reason.c_str());
        });
    });
}

void QANDiagnosticLog::showLogSaveProgressPanel() {
    std::shared_ptr<QANDiagnosticLogUI> ui = this->ui();
    if (panelShown_) {
        hideLogSaveProgressPanel();
    }
    if (!ui) {
        DIAG_LOG(kError, "no UI for the log save progress panel");
        return;
    }
    ui->showProgressPanel("诊断日志打包中...", "准备中...");
    panelShown_ = true;
    DIAG_LOG(kInfo, "诊断日志保存进度面板已显示");
}

void QANDiagnosticLog::updateLogSaveProgress(double progress, const std::string& currentFile) {
    std::shared_ptr<QANDiagnosticLogUI> ui = this->ui();
    if (!panelShown_ || !ui) {
        return;
    }
    std::string name = currentFile.empty() ? "" : fs::path(currentFile).filename().string();
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.0f%%", progress * 100);
    ui->updateProgressPanel(progress, "进度: " + std::string(percent) + " " + name);
    DIAG_LOG(kDebug, "诊断日志保存进度: %.2f, 当前文件: %@", progress, currentFile.c_str());
}

void QANDiagnosticLog::hideLogSaveProgressPanel() {
    if (!panelShown_) {
        return;
    }
    if (std::shared_ptr<QANDiagnosticLogUI> ui = this->ui()) {
        ui->closeProgressPanel();
    }
    panelShown_ = false;
    DIAG_LOG(kInfo, "诊断日志保存进度面板已关闭");
}

std::optional<std::string> QANDiagnosticLog::getLogsDirectoryPath() {
    return createdFolder(qan::paths::logs("com.velmora.qanmac").parent_path(),
                         "[Error] Failed to create Logs directory at path '%s': %s");
}

std::optional<std::string> QANDiagnosticLog::getAppSupportDirectoryPath() {
    return createdFolder(qan::paths::applicationSupport(bundleIdentifierOrEngine()),
                         "Error creating app support directory at %s: %s");
}

std::string QANDiagnosticLog::getWebKitAllFilePath() {
    return (qan::paths::caches(bundleIdentifierOrEngine()) / "WebKit").string();
}
