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
#include "upgrade/LoderoUpgrader.h"
#include "upgrade/SUAppcast.h"

namespace {

std::string base64(const unsigned char* data, size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

struct KeyPair {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    KeyPair() { crypto_sign_keypair(pk, sk); }
    std::string publicKey() const { return base64(pk, sizeof pk); }
    std::string sign(const std::string& data) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                             data.size(), sk);
        return base64(sig, sizeof sig);
    }
};

class InstallingDriver : public SUUserDriver {
  public:
    void showUpdatePermissionRequest(std::function<void(bool, bool)> reply) override {
        reply(true, false);
    }
    void showUpdateFound(const SUAppcastItem&, int64_t,
                         std::function<void(SUUserUpdateChoice)> reply) override {
        reply(1);
    }
    void showReadyToInstallAndRelaunch(std::function<void(SUUserUpdateChoice)>) override {}
    void showInstallingUpdate() override {}
    void showUpdateInstalledAndRelaunched(bool, std::function<void()> ack) override { ack(); }
    void showUpdateNotFound(const QANError&, std::function<void()> ack) override { ack(); }
    void showUpdaterError(const QANError& error, std::function<void()> ack) override {
        shownError = error;
        ack();
    }
    void showUserInitiatedUpdateCheck() override {}
    std::optional<QANError> shownError;
};

class CycleRecorder : public LoderoExternalUpgraderDelegate {
  public:
    void didAbortWithError(LoderoUpgrader&, const QANError& error) override { aborted = error; }
    void didFinishUpdateCycleForUpdateCheck(LoderoUpgrader&, SUUpdateCheck,
                                            const std::optional<QANError>&) override {
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
    bool waitForCycle() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return finished; });
    }
    std::optional<QANError> aborted;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
};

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
        LoopbackHttpServer server({{"/u.zip", archive}});
        nlohmann::json feed{{"items",
                             {{{"version", c.feedVersion},
                               {"url", server.url("/u.zip")},
                               {"length", archive.size()},
                               {"edSignature", c.signature}}}}};
        server.setRoute("/appcast.json", feed.dump());
        const std::string gray =
            nlohmann::json{{"apkBasicInfo", {{"plistUrl", server.url("/appcast.json")}}}}.dump();

        auto config = std::make_shared<LoderoUpgradeConfiguration>();
        config->appId = "app";
        config->appKey = "key";
        config->bundleId = "com.velmora.qanmac";
        config->appVersion = "3.1";
        config->edPublicKey = c.configuredKey;
        auto driver = std::make_shared<InstallingDriver>();
        config->userDriver = driver;
        auto recorder = std::make_shared<CycleRecorder>();

        auto upgrader = LoderoUpgrader::create();
        upgrader->setConfigSource({[gray](const std::string&) { return gray; }, {}});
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
