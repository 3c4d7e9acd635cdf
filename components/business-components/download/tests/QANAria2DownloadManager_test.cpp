#include "KestromDownload/QANAria2DownloadManager.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CorvexTesting/FakeBackend.h"
#include "log_capture.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/testsupport/test_root.h"

namespace {

namespace fs = std::filesystem;
using corvex::testing::FakeBackend;
using corvex::testing::FakeHttpReply;

bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class DownloadManagerTest : public ::testing::Test {
  protected:
    DownloadManagerTest() {
        QANAria2DownloadManager::Environment env;
        env.mainQueue = &callbacks;
        env.defaultFolder = root.path() / "downloads";
        env.networkReachable = [] { return true; };
        manager = std::make_unique<QANAria2DownloadManager>(env);
    }

    // Starts the task and records every status it reports.
    void start(const std::shared_ptr<QANAria2Task>& task) {
        task->setStatusBlock([this](const std::shared_ptr<QANAria2Task>&, int64_t status,
                                    const std::optional<QANError>& error) {
            std::lock_guard lock(mutex);
            statuses.push_back(status);
            if (error) errors.push_back(*error);
        });
        task->setProgressBlock([this](const std::shared_ptr<QANAria2Task>& t) {
            std::lock_guard lock(mutex);
            progress.push_back(t->completedLength());
        });
        manager->startTask(task);
    }
    std::vector<int64_t> seen() {
        std::lock_guard lock(mutex);
        return statuses;
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    qan::dispatch::SerialQueue callbacks{"test.main"};
    FakeBackend backend;
    std::unique_ptr<QANAria2DownloadManager> manager;
    std::mutex mutex;
    std::vector<int64_t> statuses;
    std::vector<QANError> errors;
    std::vector<int64_t> progress;
};

TEST_F(DownloadManagerTest, ACompleteDownloadReplacesNothingUntilItIsWhole) {
    backend.setReply("/packages/game.apk", FakeHttpReply{.headers = {}, .body = "hello world"});
    auto task = manager->createDownloadTaskWithURL(backend.baseUrl() + "/packages/game.apk?x=1",
                                                   std::nullopt, std::nullopt,
                                                   "5EB63BBBE01EEED093CB22BB8F5ACDC3", 0, 2);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->finalFilePath(), (root.path() / "downloads" / "game.apk").string());
    start(task);
    ASSERT_TRUE(waitFor([&] { return !seen().empty(); }));
    EXPECT_EQ(seen(), std::vector<int64_t>{QANAria2TaskStatusComplete});
    EXPECT_EQ(task->status(), QANAria2TaskStatusComplete);
    EXPECT_EQ(task->statusString(), "已完成");
    std::ifstream in(task->finalFilePath());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello world");
    EXPECT_FALSE(fs::exists(task->finalFilePath() + ".part"));
    EXPECT_EQ(task->completedLength(), 11);
    std::lock_guard lock(mutex);
    EXPECT_FALSE(progress.empty());
}

TEST_F(DownloadManagerTest, FailuresAreUnrecoverableAndLeaveNoFile) {
    backend.setReply("/bad-md5", FakeHttpReply{.headers = {}, .body = "data"});
    backend.setReply("/missing", FakeHttpReply{.status = 404, .headers = {}, .body = ""});
    const struct {
        const char* path;
        const char* md5;
        int64_t code;
    } cases[] = {{"/bad-md5", "00000000000000000000000000000000", -2}, {"/missing", nullptr, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        {
            std::lock_guard lock(mutex);
            statuses.clear();
            errors.clear();
        }
        auto task = manager->createDownloadTaskWithURL(
            backend.baseUrl() + c.path, (root.path() / "out").string(), "file.bin",
            c.md5 ? std::optional<std::string>(c.md5) : std::nullopt, 1, 3);
        start(task);
        ASSERT_TRUE(waitFor([&] { return !seen().empty(); }));
        EXPECT_EQ(seen(), std::vector<int64_t>{QANAria2TaskStatusFatalError});
        std::lock_guard lock(mutex);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].domain, QANAria2DownloadErrorDomain);
        EXPECT_EQ(errors[0].code, c.code);
        EXPECT_FALSE(fs::exists(task->finalFilePath()));
        EXPECT_FALSE(fs::exists(task->finalFilePath() + ".part"));
    }
}

TEST_F(DownloadManagerTest, ACancelledDownloadReportsRemovedOnce) {
    backend.setReply(
        "/slow",
        FakeHttpReply{.headers = {}, .body = "late", .delay = std::chrono::milliseconds(3000)});
    auto task = manager->createDownloadTaskWithURL(backend.baseUrl() + "/slow", std::nullopt,
                                                   std::nullopt, std::nullopt, 0, 2);
    start(task);
    ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(5)));
    const auto started = std::chrono::steady_clock::now();
    manager->cancelTask(task, true);
    ASSERT_TRUE(waitFor([&] { return !seen().empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "the transfer stops without waiting for the answer";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(seen(), std::vector<int64_t>{QANAria2TaskStatusRemoved});
    EXPECT_FALSE(fs::exists(task->finalFilePath()));
    EXPECT_FALSE(fs::exists(task->finalFilePath() + ".part"));
    EXPECT_TRUE(manager->allTasks().empty());
}

TEST_F(DownloadManagerTest, RefusesWhatItCannotDownloadSafely) {
    EXPECT_FALSE(manager->createDownloadTaskWithURL("ftp://host/file", std::nullopt, std::nullopt,
                                                    std::nullopt, 0, 2));
    EXPECT_FALSE(manager->createDownloadTaskWithURL("file:///etc/passwd", std::nullopt,
                                                    std::nullopt, std::nullopt, 0, 2));
    for (const char* name : {"../escape", "a/b", "..", "."}) {
        EXPECT_FALSE(manager->createDownloadTaskWithURL(backend.baseUrl() + "/x", std::nullopt,
                                                        std::string(name), std::nullopt, 0, 2))
            << name;
    }
    EXPECT_FALSE(manager->createDownloadTaskWithURL(backend.baseUrl() + "/", std::nullopt,
                                                    std::nullopt, std::nullopt, 0, 2))
        << "no name in the address";
}

TEST(QANAria2Task, StatusTexts) {
    const char* const texts[] = {"待下发",   "等待网络",     "等待服务", "重试中",
                                 "未知",     "下载中",       "已暂停",   "已完成",
                                 "网络错误", "不可恢复错误", "已移除"};
    for (int64_t status = 0; status <= 10; ++status) {
        EXPECT_EQ(QANAria2Task::statusString(status), texts[status]);
    }
    EXPECT_EQ(QANAria2Task::statusString(11), "未知");
    EXPECT_EQ(QANAria2Task::statusString(-1), "未知");
}

}  // namespace
