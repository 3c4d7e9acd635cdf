#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sodium.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loopback_http_server.h"
#include "qan/testsupport/test_root.h"
#include "update_test_support.h"
#include "upgrade/LoderoUpgrader.h"
#include "upgrade/SUAppcast.h"

namespace {

TEST(UpdateCycle, InstallsOnlyUpdatesSignedWithTheConfiguredKey) {
    ASSERT_GE(sodium_init(), 0);
    qan::testsupport::TestRoot root;
    const KeyPair trusted, stranger;
    const std::string archive = "PK-archive-of-version-3.2";
    struct Case {
        const char* what;
        std::string feedVersion;
        std::string signature;
        std::string configuredKey;
        bool installed;
        int64_t abortCode;  // 0: no abort
    } cases[] = {
        {"signed with the configured key", "3.2", trusted.sign(archive), trusted.publicKey(), true,
         0},
        {"signed with another key", "3.2", stranger.sign(archive), trusted.publicKey(), false,
         6006},
        {"unsigned", "3.2", "", trusted.publicKey(), false, 6003},
        {"no key configured", "3.2", trusted.sign(archive), "", false, 6002},
        {"tampered signature text", "3.2", "not base64!", trusted.publicKey(), false, 6004},
        {"nothing newer", "3.1", trusted.sign(archive), trusted.publicKey(), false, 0},
    };
    for (const auto& c : cases) {
        const SignedFeed feed(archive, c.feedVersion, c.signature);
        auto driver = std::make_shared<InstallingDriver>();
        const auto config = testConfiguration(c.configuredKey, driver);
        auto recorder = std::make_shared<CycleRecorder>();

        auto upgrader = LoderoUpgrader::create();
        upgrader->setConfigSource({[&feed](const std::string&) { return feed.gray; }, {}});
        std::optional<std::string> installed;
        upgrader->setInstaller([&](const std::string& path, const SUAppcastItem&, QANError*) {
            std::ifstream in(path, std::ios::binary);
            installed = std::string(std::istreambuf_iterator<char>(in), {});
            return true;
        });
        QANError error;
        ASSERT_TRUE(upgrader->startWithConfiguration(config, nullptr, recorder, &error));
        upgrader->checkForFeedUpdatesInBackground();
        ASSERT_TRUE(recorder->waitForCycle()) << c.what;

        EXPECT_EQ(installed.has_value(), c.installed) << c.what;
        if (installed) EXPECT_EQ(*installed, archive) << c.what;
        EXPECT_EQ(recorder->aborted ? recorder->aborted->code : 0, c.abortCode) << c.what;
        if (c.abortCode) {
            std::lock_guard lock(driver->mutex);
            ASSERT_TRUE(driver->shownError) << c.what;
            EXPECT_EQ(driver->shownError->code, c.abortCode) << c.what;
        }
    }
}

TEST(SUAppcast, PicksTheNewestVersionAboveTheCurrentOne) {
    struct Case {
        std::vector<std::string> versions;
        std::string current;
        std::optional<std::string> chosen;
    } cases[] = {
        {{"3.2", "3.10", "3.9"}, "3.1", "3.10"},
        {{"3.1", "3.0.9"}, "3.1", std::nullopt},
        {{"3.1.1"}, "3.1", "3.1.1"},
        {{}, "1.0", std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<SUAppcastItem> items;
        for (const auto& v : c.versions) items.push_back({v, v, "http://x/" + v, 0, "", ""});
        const auto best = SUAppcast::newestNewerThan(items, c.current);
        EXPECT_EQ(best ? std::optional(best->versionString) : std::nullopt, c.chosen);
    }
    QANError error;
    EXPECT_FALSE(SUAppcast::parse("<rss/>", &error));
    EXPECT_EQ(error.code, 6201);
}

}  // namespace
