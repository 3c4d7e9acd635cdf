// The promotion source applied at the first foreground launch, against the stand-in backend as
// a real process (its install sources: "Ab3" names a channel and an app, "Cd7" only a
// channel), and without network.

#include "StorvanePromotion/QANPromotionSourceHandler.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BackendCommandClient.h"
#include "QANMacHttp/QANMacHttp.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANPseudoProtocol.h"
#include "StorvanePromotion/QANDmgFilenameParser.h"
#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/eventually.h"
#include "qan_backend/testing/backend_process.h"

namespace {

using nlohmann::json;
using qan_backend::testing::BackendProcess;
using storvane::testing::StoreTestEnvironment;

constexpr const char* kLumenNotes = "com.velmora.sample.lumennotes";

class PromotionSourceHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = std::make_unique<BackendProcess>();
        ASSERT_TRUE(backend_->started()) << backend_->error() << backend_->output();
        client_ = storvane::testing::backendCommandClient();
        ASSERT_TRUE(client_) << "backend.json names no host";

        QANAppConfig::Environment config;
        config.publicStore = env_.publicStore.get();
        config.updateCrashReporterChannel = [](const std::optional<std::string>&) {};
        QANAppConfig::setEnvironment(config);

        QANPromotionSourceHandler::Environment handler;
        handler.isBackgroundMode = [this] { return backgroundMode_; };
        handler.isNetworkReachable = [this] { return reachable_; };
        handler.fetchInstallSource = [this](const std::string& hash,
                                            const std::optional<std::string>& channel,
                                            const std::optional<std::string>& pkg,
                                            QANPromotionSourceRequester::Completion done) {
            QANPromotionSourceRequester::fetchInstallSourceWithHash(hash, channel, pkg,
                                                                    std::move(done), client_.get());
        };
        handler.isInstalledInEngine = [this](const std::string& pkg) {
            return pkg == installedPkg_;
        };
        handler.openApp = [this](const std::string& pkg) { opened_.push_back(pkg); };
        QANPromotionSourceHandler::setEnvironment(handler);

        listener_ = std::make_shared<QANPseudoProtocol::Listener>(
            [this](const std::vector<std::string>& urls) {
                routed_.insert(routed_.end(), urls.begin(), urls.end());
            });
        QANPseudoProtocol::addListener(listener_);
    }
    void TearDown() override {
        QANPromotionSourceHandler::resetEnvironment();
        QANPseudoProtocol::resetProcessState();
        QANAppConfig::setEnvironment({});
        QANAppConfig::resetProcessValues();
        client_.reset();
        qan::dispatch::mainLoop().runUntilIdle();
        backend_.reset();
    }

    void store(const std::string& fileName) {
        QANPromotionSourceInfo info = QANDmgFilenameParser::parseFileName(fileName);
        info.installTimestamp = 1700000000;
        ASSERT_TRUE(info.saveToUserDefaults());
    }

    // Handles the record and runs the main loop until it is gone (or `keep` says it stays).
    void handle() {
        QANPromotionSourceHandler::handleIfNeeded();
        EXPECT_TRUE(qan::testsupport::eventually([] {
            qan::dispatch::mainLoop().runUntilIdle();
            return !QANPromotionSourceInfo::loadFromUserDefaults();
        })) << "the record was never deleted";
    }

    StoreTestEnvironment env_;
    std::unique_ptr<BackendProcess> backend_;
    std::unique_ptr<QANMacHttp> client_;
    std::shared_ptr<QANPseudoProtocol::Listener> listener_;
    std::vector<std::string> routed_;
    std::vector<std::string> opened_;
    std::string installedPkg_;
    bool backgroundMode_ = false;
    bool reachable_ = true;
};

TEST_F(PromotionSourceHandlerTest, TheBackendsAnswerSetsChannelAndSourceAndOpensTheLandingView) {
    QANAppConfig::setChannel("2100200129");
    store("macqan_1001_Ab3 (1).dmg");
    handle();

    EXPECT_EQ(QANAppConfig::channel(), "1001");
    const json source = json::parse(QANAppConfig::installSource());
    EXPECT_EQ(source["pkg_name"], kLumenNotes);
    EXPECT_EQ(routed_, std::vector<std::string>{
                           "pavlow://app/callAppAutoAdaptiveEnv?pkgname=com.velmora.sample."
                           "lumennotes&promotion_channel=1001"});
    const auto asked = backend_->commands("qanmac_get_install_source");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["body"]["source_id"], "Ab3");
    EXPECT_EQ(asked[0]["body"]["channel_hint"], "1001");
    EXPECT_FALSE(asked[0]["body"].contains("pkg_name_hint"));
}

TEST_F(PromotionSourceHandlerTest, AnswersWithLessDataChangeLess) {
    // Only a channel: channel and source are set, nothing opens.
    store("macqan_1001_Cd7.dmg");
    handle();
    EXPECT_EQ(QANAppConfig::channel(), "1002");
    EXPECT_FALSE(QANAppConfig::installSource().empty());
    EXPECT_TRUE(routed_.empty());
    EXPECT_TRUE(env_.logs.contains(2, "场景(4) 仅有 channel，不跳承接页"));

    // Nothing known about the hash: everything stays.
    store("com.example.game_qaninstaller_1001_Zz9.dmg");
    handle();
    EXPECT_EQ(QANAppConfig::channel(), "1002");
    EXPECT_TRUE(routed_.empty());
    EXPECT_TRUE(env_.logs.contains(2, "场景(3) 后台无任何数据"));
    EXPECT_EQ(backend_->commands("qanmac_get_install_source").back()["body"]["pkg_name_hint"],
              "com.example.game");
}

TEST_F(PromotionSourceHandlerTest, OnlyTheStoresOwnSchemeIsOpenedFromTheAnswer) {
    const struct {
        const char* protocol;
        std::vector<std::string> routed;
    } cases[] = {
        {"pavlow://app/openDetail?pkgname=com.example.game",
         {"pavlow://app/openDetail?pkgname=com.example.game"}},
        {"https://example.invalid/landing", {}},
        {"file:///etc/passwd", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        routed_.clear();
        const json source = {
            {"channel_id", 3003}, {"pkg_name", ""}, {"client_pseudo_protocol", c.protocol}};
        ASSERT_TRUE(backend_->script(
            {{"api", "qanmac_get_install_source"}, {"body", {{"source", source.dump()}}}}));
        store("macqan_1001_Ef1.dmg");
        handle();
        EXPECT_EQ(routed_, c.routed);
        EXPECT_EQ(QANAppConfig::channel(), "3003");
    }
    EXPECT_TRUE(env_.logs.contains(4, "非伪协议 URL，不打开: https://example.invalid/landing"));
}

TEST_F(PromotionSourceHandlerTest, WithoutNetworkTheParsedValuesApplyAndAnInstalledAppOpens) {
    reachable_ = false;
    installedPkg_ = "com.example.game";
    store("com.example.game_qaninstaller_1001_Ab3.dmg");
    handle();
    EXPECT_EQ(QANAppConfig::channel(), "1001");
    EXPECT_EQ(json::parse(QANAppConfig::installSource()),
              (json{{"channel_id", "1001"}, {"pkg_name", "com.example.game"}}));
    EXPECT_EQ(routed_, std::vector<std::string>{"pavlow://app/callAppAutoAdaptiveEnv?pkgname=com."
                                                "example.game&promotion_channel=1001"});
    EXPECT_TRUE(qan::testsupport::eventually([&] {
        qan::dispatch::mainLoop().runUntilIdle();
        return !opened_.empty();
    })) << "the installed app was never opened";
    EXPECT_EQ(opened_, std::vector<std::string>{"com.example.game"});
    EXPECT_TRUE(backend_->commands("qanmac_get_install_source").empty());
}

TEST_F(PromotionSourceHandlerTest, ABackendFailureFallsBackToTheParsedValues) {
    ASSERT_TRUE(backend_->script(
        {{"api", "qanmac_get_install_source"}, {"funcRet", 7}, {"errorMsg", "refused"}}));
    QANAppConfig::setChannel("2100200129");
    store("macqan_4004_Gh2.dmg");
    handle();
    EXPECT_EQ(QANAppConfig::channel(), "4004");
    EXPECT_TRUE(routed_.empty()) << "a name without a package opens nothing";
    EXPECT_TRUE(env_.logs.contains(4, "[Handler] 后台请求失败，走本地兜底路径"));
    EXPECT_TRUE(
        env_.logs.contains(4, "[Handler.jump] pkgName 为空，无需跳转web承接, channel = 4004"));
}

TEST_F(PromotionSourceHandlerTest, LeftoversAndBackgroundLaunchesAreHandledAsTheyShouldBe) {
    // A background launch leaves the record for the next foreground one.
    backgroundMode_ = true;
    store("macqan_1001_Ab3.dmg");
    QANPromotionSourceHandler::handleIfNeeded();
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_TRUE(QANPromotionSourceInfo::loadFromUserDefaults());
    backgroundMode_ = false;

    // A consumed record is deleted without effect; so is one without a hash.
    QANPromotionSourceInfo consumed = QANDmgFilenameParser::parseFileName("macqan_1001_Ab3.dmg");
    consumed.consumed = true;
    ASSERT_TRUE(consumed.saveToUserDefaults());
    handle();
    store("not-an-installer.dmg");
    handle();
    EXPECT_FALSE(QANAppConfig::channel());
    EXPECT_TRUE(routed_.empty());
    EXPECT_TRUE(backend_->commands("qanmac_get_install_source").empty());
    EXPECT_TRUE(env_.logs.contains(3, "[Handler] 无 hash，清理 plist 后退出"));
}

TEST(QANPromotionSourceHandler, TheLandingURLsValuesCannotAddParameters) {
    EXPECT_EQ(QANPromotionSourceHandler::autoAdaptiveURL("a&b=c d", "1?x#y"),
              "pavlow://app/callAppAutoAdaptiveEnv?pkgname=a%26b%3Dc%20d&promotion_channel=1%3Fx%"
              "23y");
    EXPECT_EQ(QANPromotionSourceHandler::buildFallbackSourceStrFromInfo(
                  QANDmgFilenameParser::parseFileName("macqan_1001_Ab3.dmg")),
              R"({"channel_id":"1001"})");
    EXPECT_FALSE(QANPromotionSourceHandler::buildFallbackSourceStrFromInfo(
        QANDmgFilenameParser::parseFileName("macqan_10a1_Ab3.dmg")));
}

}  // namespace
