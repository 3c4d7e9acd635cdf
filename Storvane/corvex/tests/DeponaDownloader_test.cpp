// Resource downloads over the store's download engine against a loopback server: each ends
// exactly once, in one of the ways the error table names, and the finished file lands where
// the resource service asked.

#include "StorvaneCorvex/DeponaDownloader.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorvexTesting/FakeBackend.h"
#include "KestromDownload/QANAria2DownloadManager.h"
#include "StoreTestEnvironment.h"
#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/eventually.h"

namespace {

namespace fs = std::filesystem;
using corvex::testing::FakeBackend;
using corvex::testing::FakeHttpReply;
using storvane::testing::StoreTestEnvironment;

const std::string kBody = "resource bytes \x01\x02\x03";

struct Outcome {
    int calls = 0;
    int64_t status = 0;
    std::optional<QANError> error;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeponaDownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.setReply("/res.bin", {200, {{"Content-Type", "application/octet-stream"}}, kBody});
        server_.setReply("/missing.bin", {404, {{"Content-Type", "text/plain"}}, "no"});
        server_.setReply("/slow.bin", {200,
                                       {{"Content-Type", "application/octet-stream"}},
                                       kBody,
                                       false,
                                       std::chrono::milliseconds(2000)});
        QANAria2DownloadManager::Environment engine;
        engine.defaultFolder = env_.root.path() / "engine";
        manager_ = std::make_unique<QANAria2DownloadManager>(engine);
        DeponaDownloader::Environment environment;
        environment.manager = manager_.get();
        environment.networkReachable = [this] { return reachable_; };
        downloader_ = DeponaDownloader::create(environment);
    }
    void TearDown() override {
        manager_.reset();
        qan::dispatch::mainLoop().runUntilIdle();
    }

    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

    std::shared_ptr<DeponaDownloadTask> start(const std::string& address, const fs::path& target,
                                              const std::shared_ptr<Outcome>& outcome,
                                              int64_t priority = 0) {
        return downloader_->downloadWithUrl(
            address, target.string(), priority, nullptr,
            [outcome](int64_t status, const std::optional<QANError>& error) {
                ++outcome->calls;
                outcome->status = status;
                outcome->error = error;
            });
    }

    // Runs the main loop until the download has ended, then a little longer, so a second
    // completion (the engine's removal report) would show.
    bool settle(const std::shared_ptr<Outcome>& outcome) {
        const bool ended = qan::testsupport::eventually([&] {
            qan::dispatch::mainLoop().runUntilIdle();
            return outcome->calls > 0;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            qan::dispatch::mainLoop().runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ended;
    }

    StoreTestEnvironment env_;
    FakeBackend server_;
    std::unique_ptr<QANAria2DownloadManager> manager_;
    std::shared_ptr<DeponaDownloader> downloader_;
    bool reachable_ = true;
};

TEST_F(DeponaDownloaderTest, PutsTheFileAtTheTargetCreatingItsFolderAndCompletesOnce) {
    auto outcome = std::make_shared<Outcome>();
    const fs::path target = env_.root.path() / "res" / "a" / "res.bin";
    auto task = start(url("/res.bin"), target, outcome);
    ASSERT_TRUE(task);
    EXPECT_TRUE(downloader_->downloadTaskForKey(url("/res.bin")));

    ASSERT_TRUE(settle(outcome)) << "the download never ended";
    EXPECT_EQ(outcome->calls, 1) << "the removal report after the success completed it again";
    EXPECT_EQ(outcome->status, 200);
    EXPECT_FALSE(outcome->error) << describe(*outcome->error);
    EXPECT_EQ(readFile(target), kBody);
    EXPECT_FALSE(downloader_->downloadTaskForKey(url("/res.bin")));
    EXPECT_TRUE(env_.logs.contains(2, "depona resource download success."));
}

TEST_F(DeponaDownloaderTest, EndsInTheWaysTheErrorTableNames) {
    const fs::path blocked = env_.root.path() / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    const struct {
        const char* name;
        std::string address;
        fs::path target;
        int64_t code;
        std::string message;
    } cases[] = {
        {"empty address", "", env_.root.path() / "x", 0, "invalid url"},
        {"not a URL", "no scheme here", env_.root.path() / "x", 0, "invalid url"},
        {"a scheme the engine refuses", "ftp://127.0.0.1/x", env_.root.path() / "x", 4,
         "create task failed."},
        {"an HTTP failure", url("/missing.bin"), env_.root.path() / "x", 1, ""},
        {"a target that cannot be made", url("/res.bin"), blocked / "res.bin", 2,
         "move failed.sourcePath:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = std::make_shared<Outcome>();
        auto task = start(c.address, c.target, outcome);
        ASSERT_TRUE(settle(outcome));
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_EQ(outcome->status, 200);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->domain, DeponaDownloadErrorDomain);
        EXPECT_EQ(outcome->error->code, c.code);
        EXPECT_EQ(outcome->error->message.rfind(c.message, 0), 0u) << outcome->error->message;
        if (c.code == 0 || c.code == 4) {
            EXPECT_FALSE(task);
            EXPECT_FALSE(downloader_->downloadTaskForKey(c.address));
        }
        if (c.code == 2) {
            EXPECT_NE(outcome->error->message.find(c.target.string()), std::string::npos);
        }
    }
}

TEST_F(DeponaDownloaderTest, ACancelledDownloadCompletesOnceAsCancelled) {
    auto outcome = std::make_shared<Outcome>();
    auto task = start(url("/slow.bin"), env_.root.path() / "slow.bin", outcome);
    ASSERT_TRUE(task);
    ASSERT_TRUE(server_.waitForRequests(1, std::chrono::seconds(10)));
    EXPECT_TRUE(task->cancel());
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, DeponaDownloadErrorCanceled);
    EXPECT_FALSE(fs::exists(env_.root.path() / "slow.bin"));
}

TEST_F(DeponaDownloaderTest, TwoDownloadsOfOneAddressBothArrive) {
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    auto a = start(url("/res.bin"), env_.root.path() / "one.bin", first);
    auto b = start(url("/res.bin"), env_.root.path() / "two.bin", second);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(settle(first) && settle(second));
    EXPECT_FALSE(first->error);
    EXPECT_FALSE(second->error);
    EXPECT_EQ(readFile(env_.root.path() / "one.bin"), kBody);
    EXPECT_EQ(readFile(env_.root.path() / "two.bin"), kBody);
    EXPECT_NE(a->task()->finalFilePath(), b->task()->finalFilePath());
}

TEST_F(DeponaDownloaderTest, TheResourceServicesFormDownloadsAndCancelsByResourceId) {
    struct Result {
        int calls = 0;
        bool ok = false;
        QANError error;
        double progress = 0;
    };
    auto done = std::make_shared<Result>();
    downloader_->download(
        "emoji", url("/res.bin"), (env_.root.path() / "emoji.part").string(),
        [done](double fraction) { done->progress = fraction; },
        [done](bool ok, const QANError& error) {
            ++done->calls;
            done->ok = ok;
            done->error = error;
        });
    auto slow = std::make_shared<Result>();
    downloader_->download("video", url("/slow.bin"), (env_.root.path() / "video.part").string(),
                          nullptr, [slow](bool ok, const QANError& error) {
                              ++slow->calls;
                              slow->ok = ok;
                              slow->error = error;
                          });
    ASSERT_TRUE(server_.waitForRequests(2, std::chrono::seconds(10)));
    EXPECT_TRUE(downloader_->cancelDownload("video"));
    EXPECT_FALSE(downloader_->cancelDownload("unknown"));
    ASSERT_TRUE(qan::testsupport::eventually([&] {
        qan::dispatch::mainLoop().runUntilIdle();
        return done->calls == 1 && slow->calls == 1;
    }));
    EXPECT_TRUE(done->ok) << describe(done->error);
    EXPECT_EQ(done->progress, 1.0);
    EXPECT_EQ(readFile(env_.root.path() / "emoji.part"), kBody);
    EXPECT_FALSE(slow->ok);
    EXPECT_EQ(slow->error.code, DeponaDownloadErrorCanceled);
    EXPECT_FALSE(downloader_->cancelDownload("emoji")) << "a finished download is forgotten";
}

TEST(DeponaDownloader, PrioritiesAndNetworkStatus) {
    const struct {
        int64_t sdk;
        int64_t engine;
    } priorities[] = {{0, 2}, {1, 3}, {2, 3}, {7, 1}, {-1, 1}};
    for (const auto& p : priorities) {
        EXPECT_EQ(DeponaDownloader::convertTaskPriority(p.sdk), p.engine) << p.sdk;
    }
    for (bool reachable : {true, false}) {
        DeponaDownloader::Environment environment;
        environment.networkReachable = [reachable] { return reachable; };
        EXPECT_EQ(DeponaDownloader::create(environment)->networkStatus(), reachable ? 10 : 0);
    }
    const QANError none = DeponaDownloader::buildErrorWithCode(5, std::nullopt);
    EXPECT_EQ(none, (QANError{"DeponaDownloadErrorDomain", 5, ""}));
}

}  // namespace
