#include "QANMacDepona/QANMacDepona.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Depona/DeponaFileImpl.h"
#include "QANMacDepona/QANMacDeponaDependImpl.h"
#include "QANMacDepona/QANMacDeponaLogImpl.h"
#include "QANMacDepona/testing/DeponaReset.h"
#include "facade_log_fixture.h"
#include "qan/lifecycle/process_identity.h"

namespace {

namespace fs = std::filesystem;

QANMacDepona& depona() { return QANMacDepona::sharedInstance(); }

std::string md5Of(const std::string& bytes, const fs::path& scratch) {
    std::ofstream(scratch, std::ios::binary) << bytes;
    return DeponaFileImpl::sharedInstance()->md5OfFile(scratch.string()).value_or("");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Serves resource bodies by URL; an unknown URL fails like an unreachable server.
class FakeDownloader final : public DeponaDownloadProtocol {
  public:
    std::map<std::string, std::string> bodies;
    std::vector<std::string> urls;

    void download(const std::string&, const std::string& url, const std::string& destPath,
                  Progress progress, Completion completion) override {
        urls.push_back(url);
        auto body = bodies.find(url);
        if (body == bodies.end()) {
            return completion(false, QANError{"fake", 404, "not found"});
        }
        std::ofstream(destPath, std::ios::binary) << body->second;
        if (progress) {
            progress(1.0);
        }
        completion(true, {});
    }
    bool cancelDownload(const std::string&) override { return false; }
};

struct LoadResult {
    bool called = false;
    bool success = false;
    QANError error;
    std::optional<DeponaModel> model;
};

Depona::Completed into(LoadResult& result) {
    return [&result](bool ok, const QANError& error, const std::optional<DeponaModel>& model) {
        result = {true, ok, error, model};
    };
}

struct BatchResult {
    bool called = false;
    bool allSuccess = true;
    std::map<std::string, DeponaModel> models;
    std::map<std::string, QANError> errors;
};

Depona::BatchCompleted into(BatchResult& result) {
    return [&result](bool all, const auto& models, const auto& errors) {
        result = {true, all, models, errors};
    };
}

class QANMacDeponaTest : public qanfacade::testing::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        qan::lifecycle::ProcessIdentity identity = qan::lifecycle::ProcessIdentity::current();
        identity.shortVersion = "3.2.0";
        identity.buildNumber = "1042";
        ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
        storage_ = root_.path() / "resources";
        server_.install();
    }

    void TearDown() override {
        qanmac_depona::testing::resetDepona();
        FacadeTest::TearDown();
    }

    // Publishes resources: id -> (version, body, scene).
    void publish(
        const std::vector<std::tuple<std::string, int64_t, std::string, std::string>>& res) {
        nlohmann::json configs = nlohmann::json::array();
        for (const auto& [id, version, body, scene] : res) {
            const std::string url = "http://127.0.0.1/" + id + "/" + std::to_string(version);
            downloader_->bodies[url] = body;
            nlohmann::json item = {{"resId", id},
                                   {"version", version},
                                   {"downloadUrl", url},
                                   {"md5", md5Of(body, root_.path() / "scratch")},
                                   {"sceneId", scene}};
            configs.push_back({{"key", id}, {"value", item.dump()}});
        }
        server_.reply(configs);
    }

    void setUpDepona(bool isRelease = true) {
        depona().setupWithAppId("res-app", "res-key", isRelease, "sentu-A", storage_.string(), 1,
                                3600, downloader_, std::nullopt);
        ASSERT_TRUE(depona().isInitialized());
    }

    void refresh() {
        bool done = false;
        depona().updateAllConfigs([&](const QANError& error) {
            EXPECT_FALSE(error) << error.message;
            done = true;
        });
        depona().depona()->getConfigSDK()->waitForPendingEvents();
        ASSERT_TRUE(done);
    }

    fs::path storage_;
    std::shared_ptr<FakeDownloader> downloader_ = std::make_shared<FakeDownloader>();
};

TEST_F(QANMacDeponaTest, CallsBeforeSetupAreRefusedWithoutReachingTheService) {
    struct Case {
        const char* line;
        std::function<void()> call;
    };
    LoadResult load;
    BatchResult batch, scene;
    QANError updateError;
    const std::vector<Case> cases = {
        {"resourceWithId: 未初始化", [] { EXPECT_FALSE(depona().resourceWithId("a", true)); }},
        {"loadResourceWithId: 未初始化",
         [&] { depona().loadResourceWithId("a", true, nullptr, into(load)); }},
        {"batchLoadResourcesWithIds: 未初始化",
         [&] { depona().batchLoadResourcesWithIds({"a"}, true, nullptr, into(batch)); }},
        {"batchLoadResourcesWithSceneId: 未初始化",
         [&] { depona().batchLoadResourcesWithSceneId("s", false, nullptr, into(scene)); }},
        {"cancelDownloadWithId: 未初始化",
         [] { EXPECT_FALSE(depona().cancelDownloadWithId("a")); }},
        {"deleteResWithId:version: 未初始化", [] { depona().deleteResWithId("a", 1); }},
        {"deleteResWithId: 未初始化", [] { depona().deleteResWithId("a"); }},
        {"deleteAllRes: 未初始化", [] { depona().deleteAllRes(); }},
        {"allDeponaConfigDict: 未初始化", [] { EXPECT_FALSE(depona().allDeponaConfigDict()); }},
        {"fetchedResConfigWithId: 未初始化",
         [] { EXPECT_FALSE(depona().fetchedResConfigWithId("a")); }},
        {"getResStatusWithId: 未初始化", [] { EXPECT_EQ(7, depona().getResStatusWithId("a")); }},
        {"updateAllConfigs: 未初始化",
         [&] { depona().updateAllConfigs([&](const QANError& e) { updateError = e; }); }},
        {"updateAllConfigs: 未初始化", [] { depona().updateAllConfigs(nullptr); }},
        {"setCustomPropertyValue: 未初始化", [] { depona().setCustomPropertyValue("v", "k"); }},
        {"addResRefreshListener: 未初始化", [] { depona().addResRefreshListener(nullptr); }},
        {"removeResRefreshListener: 未初始化", [] { depona().removeResRefreshListener(nullptr); }},
    };
    for (const auto& c : cases) {
        clearRecords();
        c.call();
        EXPECT_EQ(1u, recordsWith(std::string("[QANMacDepona] ") + c.line).size()) << c.line;
        EXPECT_EQ(1u, recordsWith("[QANMacDepona] Not initialized, call").size()) << c.line;
    }
    EXPECT_TRUE(load.called);
    EXPECT_FALSE(load.success);
    EXPECT_EQ((QANError{"QANMacDepona", -1, "Depona未初始化"}), load.error);
    EXPECT_TRUE(batch.called && scene.called);
    EXPECT_FALSE(batch.allSuccess || scene.allSuccess);
    EXPECT_EQ((QANError{"QANMacDeponaErrorDomain", -1, "resub is not initialized."}), updateError);
    EXPECT_TRUE(downloader_->urls.empty());
    EXPECT_FALSE(fs::exists(storage_));

    clearRecords();
    depona().switchSentu("x");
    const auto warned = recordsWith("[QANMacDepona] switchSentu ignored, invalid state or sentu");
    ASSERT_EQ(1u, warned.size());
    EXPECT_EQ(QANMacLogLevelWarn, warned[0].level);
}

struct EnvCase {
    bool isRelease;
    const char* env;
};

class QANMacDeponaEnvTest : public QANMacDeponaTest,
                            public ::testing::WithParamInterface<EnvCase> {};

TEST_P(QANMacDeponaEnvTest, SetupCreatesTheHubForTheEnvironment) {
    setUpDepona(GetParam().isRelease);
    EXPECT_EQ(GetParam().env, depona().env());
    EXPECT_EQ(GetParam().env, depona().depona()->env());
    EXPECT_EQ("res-app", depona().depona()->appId());
    EXPECT_EQ("sentu-A", depona().currentSentu());
    EXPECT_EQ(1u, recordsWith(std::string("[QANMacDepona] Depona initialized env:") +
                              GetParam().env + " appVersion:3.2.0.1042 sentu36:sentu-A")
                      .size());

    auto hub = depona().depona();
    depona().setupWithAppId("other", "k", !GetParam().isRelease, "s", storage_.string(), 0, 0,
                            nullptr, std::nullopt);
    EXPECT_EQ(1u, recordsWith("[QANMacDepona] Already initialized.").size());
    EXPECT_EQ(hub, depona().depona());
    EXPECT_EQ(GetParam().env, depona().env());
}

INSTANTIATE_TEST_SUITE_P(Environments, QANMacDeponaEnvTest,
                         ::testing::Values(EnvCase{true, "online"}, EnvCase{false, "test"}),
                         [](const auto& info) { return std::string(info.param.env); });

TEST_F(QANMacDeponaTest, EmptyAppIdOrKeyIsRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {{"", "k"}, {"a", ""}};
    for (const auto& [appId, appKey] : cases) {
        depona().setupWithAppId(appId, appKey, true, "s", storage_.string(), 0, 0, nullptr,
                                std::nullopt);
        EXPECT_FALSE(depona().isInitialized());
    }
    EXPECT_EQ(2u, recordsWith("[QANMacDepona] Invalid init params.").size());
}

TEST_F(QANMacDeponaTest, LoadsDownloadValidateAndLockTheResource) {
    publish({{"emoji", 1, "smile-v1", ""}});
    setUpDepona();
    EXPECT_EQ(1, depona().getResStatusWithId("emoji"));
    EXPECT_FALSE(depona().resourceWithId("emoji", true));

    LoadResult result;
    depona().loadResourceWithId("emoji", true, nullptr, into(result));
    ASSERT_TRUE(result.success) << result.error.message;
    ASSERT_TRUE(result.model);
    EXPECT_EQ(1, result.model->version);
    EXPECT_EQ("smile-v1", readFile(result.model->localPath));
    EXPECT_EQ(0, depona().getResStatusWithId("emoji"));
    EXPECT_EQ(1u, recordsWith("[QANMacDepona] loadResourceWithId(local): emoji, success:1").size());

    // A newer version is published: "local" keeps the locked one, "latest" takes the new one.
    publish({{"emoji", 2, "smile-v2", ""}});
    refresh();
    EXPECT_EQ(2, depona().getResStatusWithId("emoji"));
    ASSERT_TRUE(depona().resourceWithId("emoji", true));
    EXPECT_EQ(1, depona().resourceWithId("emoji", true)->version);
    EXPECT_FALSE(depona().resourceWithId("emoji", false));

    depona().loadResourceWithId("emoji", false, nullptr, into(result));
    ASSERT_TRUE(result.success) << result.error.message;
    EXPECT_EQ("smile-v2", readFile(result.model->localPath));
    EXPECT_EQ(1, depona().resourceWithId("emoji", true)->version);
    EXPECT_EQ(0, depona().getResStatusWithId("emoji"));

    depona().deleteResWithId("emoji", 2);
    EXPECT_EQ(2, depona().getResStatusWithId("emoji"));
    depona().deleteResWithId("emoji");
    EXPECT_EQ(1, depona().getResStatusWithId("emoji"));
    EXPECT_FALSE(fs::exists(storage_ / "emoji"));
}

TEST_F(QANMacDeponaTest, BadDownloadsAndBadIdsLeaveNothingBehind) {
    publish({{"pack", 1, "good bytes", ""}});
    setUpDepona();
    const std::string url = "http://127.0.0.1/pack/1";

    struct Case {
        const char* name;
        std::string resId;
        std::function<void()> arrange;
        int64_t code;
    };
    const std::vector<Case> cases = {
        {"corrupt body", "pack", [&] { downloader_->bodies[url] = "tampered"; },
         DeponaErrorValidation},
        {"server failure", "pack", [&] { downloader_->bodies.erase(url); }, 404},
        {"unpublished id", "nothing", [] {}, DeponaErrorNoConfig},
        {"path in id", "../escape", [] {}, DeponaErrorBadResId},
        {"empty id", "", [] {}, -2},
    };
    for (const auto& c : cases) {
        c.arrange();
        LoadResult result;
        depona().loadResourceWithId(c.resId, true, nullptr, into(result));
        EXPECT_TRUE(result.called) << c.name;
        EXPECT_FALSE(result.success) << c.name;
        EXPECT_EQ(c.code, result.error.code) << c.name << ": " << result.error.message;
        EXPECT_FALSE(result.model) << c.name;
        EXPECT_EQ(1, depona().getResStatusWithId("pack")) << c.name;
    }
    EXPECT_FALSE(fs::exists(root_.path() / "escape"));
    EXPECT_FALSE(fs::exists(storage_ / "pack" / "1" / "pack"));
    EXPECT_FALSE(fs::exists(storage_ / "pack" / "1" / "pack.part"));
}

TEST_F(QANMacDeponaTest, BatchLoadsReportEachResource) {
    publish({{"a", 1, "A", "scene1"}, {"b", 3, "B", "scene1"}, {"c", 1, "C", "scene2"}});
    setUpDepona();

    BatchResult byIds;
    std::vector<double> fractions;
    depona().batchLoadResourcesWithIds(
        {"a", "missing"}, true,
        [&](uint64_t, uint64_t, double fraction) { fractions.push_back(fraction); }, into(byIds));
    ASSERT_TRUE(byIds.called);
    EXPECT_FALSE(byIds.allSuccess);
    EXPECT_EQ(1u, byIds.models.count("a"));
    EXPECT_EQ(1u, byIds.errors.count("missing"));
    EXPECT_EQ((std::vector<double>{0.5, 1.0}), fractions);

    BatchResult byScene;
    depona().batchLoadResourcesWithSceneId("scene1", false, nullptr, into(byScene));
    EXPECT_TRUE(byScene.allSuccess);
    EXPECT_EQ(2u, byScene.models.size());
    EXPECT_EQ(3, byScene.models["b"].version);
    EXPECT_EQ(1u,
              recordsWith("batchLoadResourcesWithSceneId(latest): scene1, allSuccess:1").size());

    const size_t downloads = downloader_->urls.size();
    BatchResult empty;
    depona().batchLoadResourcesWithIds({}, true, nullptr, into(empty));
    EXPECT_TRUE(empty.called);
    EXPECT_FALSE(empty.allSuccess);
    EXPECT_TRUE(empty.models.empty() && empty.errors.empty());
    EXPECT_EQ(downloads, downloader_->urls.size());
    EXPECT_EQ(1u, recordsWith("batchLoadResourcesWithIds: resIds为空").size());
}

TEST_F(QANMacDeponaTest, SwitchingTheSentuReachesTheConfigurationClientOnce) {
    setUpDepona();
    auto client = depona().depona()->getConfigSDK();
    ASSERT_TRUE(client);
    const size_t before = server_.requests().size();

    depona().switchSentu("sentu-A");
    EXPECT_EQ(before, server_.requests().size());
    depona().switchSentu("");
    EXPECT_EQ(1u, recordsWith("switchSentu ignored, invalid state or sentu").size());

    depona().switchSentu("sentu-B");
    client->waitForPendingEvents();
    EXPECT_EQ("sentu-B", depona().currentSentu());
    EXPECT_EQ("sentu-B", client->settings().guid());
    EXPECT_EQ("sentu-B", server_.requests().back()["sentu"]);
    EXPECT_EQ(1u, recordsWith("[QANMacDepona] switchSentu:sentu-B completed, error:(null)").size());
}

TEST(QANMacDeponaDependImpl, DefaultsFillTheRequiredSlotsOnly) {
    auto depends = QANMacDeponaDependImpl::defaultDepends();
    EXPECT_TRUE(depends->fileImpl() && depends->kvFactoryImpl() && depends->netImpl() &&
                depends->downloadImpl() && depends->logImpl() && depends->jsonModelImpl());
    EXPECT_FALSE(depends->threadImpl() || depends->verControlImpl() ||
                 depends->downloadStorageImpl() || depends->autoUnzipImpl() ||
                 depends->zirizImpl() || depends->presetImpl() ||
                 depends->remoteLoadInterceptImpl());
    auto custom = std::make_shared<FakeDownloader>();
    EXPECT_EQ(custom,
              QANMacDeponaDependImpl::dependsWithCustomDownloadImpl(custom)->downloadImpl());
    EXPECT_EQ(depends->downloadImpl(),
              QANMacDeponaDependImpl::dependsWithCustomDownloadImpl(nullptr)->downloadImpl());
}

TEST_F(QANMacDeponaTest, LogBridgePassesEveryLevel) {
    auto& bridge = *QANMacDeponaLogImpl::sharedInstance();
    bridge.setLogLevel(5);
    bridge.log(0, std::vector<std::string>{"Depona", "load"}, "f.cpp", "fn", 1, "v %d", 1);
    bridge.log(9, std::string("Depona"), "f.cpp", "fn", 1, "odd");
    const auto seen = records();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(QANMacLogLevelVerbose, seen[0].level);
    EXPECT_EQ("[Depona][load]", seen[0].tag);
    EXPECT_EQ(QANMacLogLevelInfo, seen[1].level);
}

}  // namespace
