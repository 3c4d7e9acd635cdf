#include "KestromDiagnose/QANDiagnosticLog.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "qan/dispatch/main_loop.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;

namespace {

struct RecordingService : QANDiagnosticLogService {
    void addExtraFilePath(const std::string& path) override { registered.push_back(path); }
    void saveLog(const std::optional<std::string>& password, QANMacLogUpload::SaveProgress p,
                 QANMacLogUpload::SaveCompletion c, bool savePanel) override {
        passwordGiven = password.has_value();
        useSavePanel = savePanel;
        progress = std::move(p);
        completion = std::move(c);
    }
    void uploadAllLogsWithTag(const std::string& t, const std::string& s, double start, double end,
                              const std::vector<std::string>& paths,
                              QANMacLogUpload::UploadCompletion c) override {
        uploads++;
        tag = t;
        summary = s;
        window = {start, end};
        included = paths;
        c(uploadSucceeds, uploadMessage);
    }

    std::vector<std::string> registered;
    bool passwordGiven = true;
    bool useSavePanel = false;
    QANMacLogUpload::SaveProgress progress;
    QANMacLogUpload::SaveCompletion completion;
    int uploads = 0;
    std::string tag;
    std::string summary;
    std::pair<double, double> window;
    std::vector<std::string> included;
    bool uploadSucceeds = true;
    std::string uploadMessage;
};

struct RecordingUI : QANDiagnosticLogUI {
    void showProgressPanel(const std::string& title, const std::string& label) override {
        calls.push_back("show " + title + " " + label);
    }
    void updateProgressPanel(double value, const std::string& label) override {
        calls.push_back("update " + std::to_string(static_cast<int>(value * 100)) + " " + label);
    }
    void closeProgressPanel() override { calls.push_back("close"); }
    void promptSummary(const std::string& message, const std::string& placeholder,
                       const std::string& send, const std::string& cancel,
                       std::function<void(const std::optional<std::string>&)> done) override {
        calls.push_back("prompt " + message + " " + placeholder + " " + send + " " + cancel);
        done(answer);
    }
    void showNoBlockAlert(const std::string& title, const std::string& message) override {
        calls.push_back("noBlockAlert " + title + " " + message);
    }
    void showAlert(const std::string& title, const std::string& message) override {
        calls.push_back("alert " + title + " " + message);
    }

    std::vector<std::string> calls;
    std::optional<std::string> answer;
};

class DiagnosticLogTest : public ::testing::Test {
  protected:
    DiagnosticLogTest() {
        QANDiagnosticLog::Environment env;
        env.service = service;
        env.mainQueue = &qan::dispatch::mainQueue();
        env.now = [] { return 1700000000.75; };
        env.afterMenuPause = [](std::function<void()> task) {
            qan::dispatch::mainQueue().async(std::move(task));
        };
        diag = std::make_unique<QANDiagnosticLog>(env);
        diag->setUI(ui);
    }

    static void run() { qan::dispatch::mainLoop().runUntilIdle(); }
    fs::path logs() const { return qan::paths::logs("x").parent_path(); }
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "log";
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logLines;
    std::shared_ptr<RecordingService> service = std::make_shared<RecordingService>();
    std::shared_ptr<RecordingUI> ui = std::make_shared<RecordingUI>();
    std::unique_ptr<QANDiagnosticLog> diag;
};

TEST_F(DiagnosticLogTest, ZipRegistersEveryLocationInOrderAndPassesResultsThrough) {
    fs::create_directories(logs() / "com.velmora.qanmac/com.velmora.qanmac.store");
    fs::create_directories(logs() / "com.velmora.qanmac/other");
    std::vector<std::pair<double, std::string>> progress;
    std::optional<std::string> zipPath;
    diag->zipDiagnosticLogWithWindwow(
        true, false, [&](double p, const std::string& file) { progress.emplace_back(p, file); },
        [&](bool ok, const std::optional<std::string>& zip, const QANError&) {
            EXPECT_TRUE(ok);
            zipPath = zip;
        });

    const fs::path product = logs() / "com.velmora.qanmac";
    const fs::path engine = qan::paths::applicationSupport("com.velmora.qanmac.engine");
    const std::vector<std::string> expected = {
        (qan::paths::tmp() / "qan_mac.log").string(),
        (qan::paths::tmp() / "servalo.err").string(),
        (qan::paths::shared() / "Unmoor.log").string(),
        (logs() / "com.velmora.qanmac.engine/com.velmora.qanmac.engine").string(),
        (logs() / "com.velmora.qanmac.wine.engine/com.velmora.qanmac.wine.engine").string(),
        (product / "com.velmora.qanmac.store").string(),
        (product / "QANInstallation.log").string(),
        (product / "servalo.err").string(),
        (product / "QANAppNoBundleId/log_servalo").string(),
        (engine / "crash_logs").string(),
        (engine / "aosp_hang_logs").string(),
        (engine / "crash_logs").string(),
    };
    EXPECT_EQ(service->registered, expected);
    EXPECT_FALSE(service->passwordGiven);
    EXPECT_FALSE(service->useSavePanel);

    service->progress("/x/servalo.err", 0.5);
    service->completion(true, "/cache/log_1.zip", QANError{});
    run();
    EXPECT_EQ(progress, (std::vector<std::pair<double, std::string>>{{0.5, "/x/servalo.err"}}));
    EXPECT_EQ(zipPath, "/cache/log_1.zip");
    EXPECT_EQ(ui->calls, (std::vector<std::string>{"show 诊断日志打包中... 准备中...",
                                                   "update 50 进度: 50% servalo.err", "close"}));
    EXPECT_FALSE(diag->isProgressPanelShown());
}

TEST_F(DiagnosticLogTest, ZipWithoutPanelStillClosesAnOpenPanel) {
    diag->showLogSaveProgressPanel();
    diag->zipDiagnosticLogWithWindwow(false, true, nullptr, nullptr);
    EXPECT_TRUE(service->useSavePanel);
    service->progress("a.log", 0.25);
    service->completion(false, std::nullopt, QANError{"QANMacLogUpload", -2, "zip failed"});
    run();
    EXPECT_EQ(ui->calls, (std::vector<std::string>{"show 诊断日志打包中... 准备中...", "close"}));
}

TEST_F(DiagnosticLogTest, UploadCoversTheLast24HoursWithTheListedPaths) {
    const fs::path engineLogs = logs() / "com.velmora.qanmac.engine/com.velmora.qanmac.engine";
    fs::create_directories(engineLogs / "b");
    fs::create_directories(engineLogs / "a");
    touch(engineLogs / "loose.log");
    const fs::path program = logs() / "com.velmora.qanmac/com.velmora.qanmac.store";
    fs::create_directories(program / "day1");
    std::optional<std::pair<bool, std::string>> answer;
    service->uploadMessage = "No valid files to upload.";
    diag->uploadTodayLogWithSummary(
        std::nullopt, [&](bool ok, const std::string& message) { answer.emplace(ok, message); });
    run();

    EXPECT_EQ(service->tag, "debug");
    EXPECT_EQ(service->summary, "");
    EXPECT_EQ(service->window, std::make_pair(1700000000.0 - 86400, 1700000000.0));
    const fs::path product = logs() / "com.velmora.qanmac";
    const fs::path engine = qan::paths::applicationSupport("com.velmora.qanmac.engine");
    const std::vector<std::string> expected = {
        (engineLogs / "a").string(),
        (engineLogs / "b").string(),
        (logs() / "com.velmora.qanmac.wine.engine/com.velmora.qanmac.wine.engine/qan_wine.log")
            .string(),
        (program / "day1").string(),
        (product / "QANInstallation.log").string(),
        (product / "QANAppNoBundleId/log_servalo").string(),
        (engine / "crash_logs").string(),
        (engine / "aosp_hang_logs").string(),
        (qan::paths::tmp() / "qan_mac.log").string(),
        (qan::paths::tmp() / "servalo.err").string(),
        (qan::paths::shared() / "Unmoor.log").string(),
    };
    EXPECT_EQ(service->included, expected);
    EXPECT_EQ(service->registered, std::vector<std::string>{(product / "servalo.err").string()});
    EXPECT_EQ(answer, std::make_pair(true, std::string("No valid files to upload.")));
    EXPECT_TRUE(logLines.contains(2, "读取 Logs 目录失败"));
}

TEST_F(DiagnosticLogTest, SummaryPromptSendsTheTextOrCancelsWithoutUploading) {
    struct Case {
        std::optional<std::string> typed;
        int uploads;
        std::string summary;
        std::pair<bool, std::string> answer;
    };
    const Case cases[] = {
        {std::nullopt, 0, "", {false, "User cancel"}},
        {"", 1, "", {true, ""}},
        {"启动慢", 1, "启动慢", {true, ""}},
    };
    for (const Case& c : cases) {
        service->uploads = 0;
        service->summary = "unset";
        ui->answer = c.typed;
        std::optional<std::pair<bool, std::string>> answer;
        diag->showLogSummaryInputPanelAndUpload(
            [&](bool ok, const std::string& message) { answer.emplace(ok, message); });
        run();
        EXPECT_EQ(service->uploads, c.uploads);
        if (c.uploads) {
            EXPECT_EQ(service->summary, c.summary);
        }
        EXPECT_EQ(answer, c.answer);
    }
    EXPECT_EQ(ui->calls.front(),
              "prompt 建议输入日志摘要，检索定位更高效 请输入日志摘要（可选） 发送 取消");
}

TEST_F(DiagnosticLogTest, MenuActionsShowTheirResultAlerts) {
    struct Case {
        bool upload;
        bool success;
        std::string message;
        std::string alert;
    };
    const Case cases[] = {
        {false, false, "zip failed", "noBlockAlert 诊断日志保存失败 zip failed"},
        {false, false, "", "noBlockAlert 诊断日志保存失败 未知错误"},
        {true, true, "ok", "alert 上传成功 "},
        {true, false, "SDK not init", "alert 上传失败 SDK not init"},
        {true, false, "", "alert 上传失败 未知错误"},
    };
    for (const Case& c : cases) {
        ui->calls.clear();
        ui->answer = "summary";
        if (c.upload) {
            service->uploadSucceeds = c.success;
            service->uploadMessage = c.message;
            diag->uploadDiagnosticLog();
            run();
        } else {
            diag->zipDiagnosticLog();
            run();
            service->completion(c.success, std::nullopt,
                                QANError{"QANMacLogUpload", -2, c.message});
            run();
        }
        ASSERT_FALSE(ui->calls.empty());
        EXPECT_EQ(ui->calls.back(), c.alert);
    }
}

TEST_F(DiagnosticLogTest, PanelUpdatesOnlyWhileShownAndASecondShowReplacesTheFirst) {
    diag->updateLogSaveProgress(0.1, "/a/b.log");
    diag->showLogSaveProgressPanel();
    diag->showLogSaveProgressPanel();
    diag->updateLogSaveProgress(0.999, "");
    diag->hideLogSaveProgressPanel();
    diag->hideLogSaveProgressPanel();
    EXPECT_EQ(ui->calls, (std::vector<std::string>{"show 诊断日志打包中... 准备中...", "close",
                                                   "show 诊断日志打包中... 准备中...",
                                                   "update 99 进度: 100% ", "close"}));
}

TEST_F(DiagnosticLogTest, FolderHelpersCreateTheirFolders) {
    std::optional<std::string> logsDir = QANDiagnosticLog::getLogsDirectoryPath();
    ASSERT_TRUE(logsDir);
    EXPECT_EQ(*logsDir, logs().string());
    EXPECT_TRUE(fs::is_directory(*logsDir));
    std::optional<std::string> support = QANDiagnosticLog::getAppSupportDirectoryPath();
    ASSERT_TRUE(support);
    EXPECT_TRUE(fs::is_directory(*support));
    EXPECT_EQ(fs::path(QANDiagnosticLog::getWebKitAllFilePath()).filename(), "WebKit");
}

}  // namespace
