// The store's SDK bundle set-up against the stand-in backend, as real processes: qan-backend
// with the sample catalogue and one resource configuration, the set-up in a program of its own
// (it runs once per process); and the store's update delegate on a real updater whose download
// cannot connect. The updaters pull their configurations with the ids of
// backend.json, the profiles follow a channel change, a resource arrives through the download
// engine, and no key reaches the logs (nor an id the store's own lines).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BackendCommandClient.h"
#include "BackendSettings/BackendClients.h"
#include "BackendSettings/BackendSettings.h"
#include "CorvexTesting/FakeBackend.h"
#include "Ferrant/FRNetworkImpl.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacUpdater/QANMacUpdateManager.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCorvex/UpgradeDelegates.h"
#include "StorvaneUpdates/QANClientUpdateReporter.h"
#include "StorvaneUpdates/QANUpdateHelper.h"
#include "StorvaneUpdates/UpdateChecker.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/timer.h"
#include "qan/notify/notification_center.h"
#include "qan/paths/paths.h"
#include "qan/process/run.h"
#include "qan/testsupport/eventually.h"
#include "qan_backend/testing/backend_process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qan_backend::testing::BackendProcess;

const std::string kResource = "resource archive bytes";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

json keys(const std::string& id) {
    return {{"loderoAppId", id}, {"loderoAppKey", id + "-4f2c-9a7e-secret-key"}};
}

class CorvexSetupBackendTest : public ::testing::Test {
  protected:
    // The build's sample catalogue with one resource configuration served by `files`.
    fs::path dataFolderWithResource() {
        const fs::path data = env_.root.path() / "data";
        fs::copy(QAN_BACKEND_DATA, data, fs::copy_options::recursive);
        const fs::path configs = data / "remote-config.json";
        json remote = json::parse(readFile(configs));
        const json item = {{"resId", "emoji_pack"},
                           {"version", 3},
                           {"downloadUrl", files_.baseUrl() + "/res/emoji.zip"},
                           {"md5", md5_},
                           {"size", kResource.size()}};
        remote["configs"].push_back({{"key", "emoji_pack"}, {"value", item.dump()}, {"switch", 1}});
        std::ofstream(configs) << remote.dump();
        return data;
    }

    storvane::testing::StoreTestEnvironment env_;
    corvex::testing::FakeBackend files_;
    std::string md5_;
};

TEST_F(CorvexSetupBackendTest, SetsTheStoresServicesUpAgainstTheStandIn) {
    files_.setReply("/res/emoji.zip", {200, {{"Content-Type", "application/zip"}}, kResource});
    {
        // The checksum the resource configuration publishes, taken from the bytes served.
        const fs::path sample = env_.root.path() / "sample.bin";
        std::ofstream(sample, std::ios::binary) << kResource;
        const auto md5 =
            qan::process::run({"md5sum", sample.string()}, {.out = qan::process::Output::Capture});
        ASSERT_TRUE(md5.launched) << "md5sum is missing: install coreutils";
        md5_ = md5.out.substr(0, 32);
    }
    BackendProcess::Options options;
    options.dataFolder = dataFolderWithResource();
    BackendProcess backend(options);
    ASSERT_TRUE(backend.started()) << backend.error() << backend.output();
    const json main = {{"crellAppId", "c0ffee0001"},
                       {"crellAppKey", "0b7c1e52-crash-secret-key"},
                       {"dataReportAppKey", "ANALYTICSKEY0001"},
                       {"loderoAppId", "qan-store"},
                       {"loderoAppKey", "qan-store-4f2c-9a7e-secret-key"}};
    ASSERT_TRUE(backend.addAppKeys("main", main));
    ASSERT_TRUE(backend.addAppKeys("engine-stable", keys("qan-engine")));
    ASSERT_TRUE(backend.addAppKeys("engine-grey", keys("qan-engine-grey")));
    ASSERT_TRUE(backend.addAppKeys("wine-engine", keys("qan-wine")));
    const fs::path bundle =
        env_.writeBundle("Storvane.app", {{"CFBundleShortVersionString", "3.2.0"},
                                          {"CFBundleVersion", "420"},
                                          {"AppVersionCode", int64_t{30200}}});
    const fs::path log = env_.root.path() / "probe.log";

    const auto run = qan::process::run(
        {STORVANE_CORVEX_PROBE, "--bundle", bundle.string(), "--log", log.string(), "--channel",
         "7788", "--resource", "emoji_pack", "--timeout", "90"},
        {.out = qan::process::Output::Capture, .err = qan::process::Output::Capture});
    ASSERT_TRUE(run.launched) << run.error;
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err.substr(0, 4000);

    std::map<std::string, std::vector<json>> steps;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        json step = json::parse(line, nullptr, false);
        if (step.is_object()) steps[step.value("step", "")].push_back(step);
    }
    ASSERT_EQ(steps["setup"].size(), 1u) << run.out;
    EXPECT_TRUE(steps["setup"][0]["success"].get<bool>()) << steps["setup"][0].dump();
    EXPECT_TRUE(steps["setup"][0]["initialized"].get<bool>());

    // Each updater pulled the configuration of its own id.
    std::map<std::string, std::string> feeds;
    for (const json& updater : steps["updater"]) {
        feeds[updater["target"]] = updater.value("plistUrl", "(none: " + updater.dump() + ")");
    }
    EXPECT_EQ(feeds["market"], backend.baseUrl() + "/appcast/qan-store.json");
    EXPECT_EQ(feeds["engine"], backend.baseUrl() + "/appcast/qan-engine.json");
    EXPECT_EQ(feeds["exeEngine"], backend.baseUrl() + "/appcast/qan-wine.json");

    // The channel change reached the updaters and the remote configuration, beside the
    // store's versions.
    for (const json& updater : steps["updater"]) {
        const json profiles = updater.value("profiles", json::object());
        EXPECT_EQ(profiles.value("Channel", ""), "7788") << updater.dump();
        EXPECT_EQ(profiles.value("MarketActualBuildNo", ""), "420");
        EXPECT_EQ(profiles.value("MarketFetchVersionCode", ""), "30200");
    }
    ASSERT_EQ(steps["remoteConfigProfiles"].size(), 1u) << run.out;
    EXPECT_EQ(steps["remoteConfigProfiles"][0]["profiles"].value("Channel", ""), "7788");

    // The resource came through the download engine into the store's resource folder.
    ASSERT_EQ(steps["resourceConfigs"].size(), 1u) << run.out;
    EXPECT_TRUE(steps["resourceConfigs"][0]["pullFinished"].get<bool>());
    EXPECT_TRUE(steps["resourceConfigs"][0]["payload"].contains("emoji_pack"));
    ASSERT_EQ(steps["resource"].size(), 1u) << run.out;
    const json resource = steps["resource"][0];
    ASSERT_TRUE(resource["ok"].get<bool>()) << resource.dump();
    const fs::path stored = resource.value("path", "");
    EXPECT_EQ(stored.string().rfind((qan::paths::dataHome() / "com.velmora.qanmac").string(), 0),
              0u)
        << stored;
    EXPECT_EQ(readFile(stored), kResource);

    // No key and no token in what the program logged, and no id in the store's own lines.
    const std::string logged = readFile(log);
    ASSERT_FALSE(logged.empty());
    std::istringstream logLines(logged);
    int ownLines = 0;
    for (std::string line; std::getline(logLines, line);) {
        const std::string tag = line.substr(line.find(' ') + 1, line.find(' ', 2) - 2);
        if (tag != "CorvexManager" && tag != "CorvexConfigManager" &&
            !tag.ends_with("UpgradeDelegate")) {
            continue;
        }
        ++ownLines;
        for (const char* id : {"c0ffee0001", "qan-store", "qan-engine", "qan-wine"}) {
            EXPECT_EQ(line.find(id), std::string::npos) << line;
        }
    }
    EXPECT_GT(ownLines, 0);
    for (const std::string& secret :
         {main["crellAppKey"].get<std::string>(), main["loderoAppKey"].get<std::string>(),
          main["dataReportAppKey"].get<std::string>(),
          keys("qan-engine")["loderoAppKey"].get<std::string>(),
          keys("qan-wine")["loderoAppKey"].get<std::string>(), backend.authToken()}) {
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    }
}

TEST_F(CorvexSetupBackendTest, AnUpdateDownloadThatCannotConnectIsRetriedTwiceThenReported) {
    BackendProcess backend;
    ASSERT_TRUE(backend.started()) << backend.error() << backend.output();
    std::unique_ptr<QANMacHttp> client = storvane::testing::backendCommandClient();
    ASSERT_TRUE(client) << "backend.json names no host";
    ASSERT_TRUE(corvex::backend::installRemoteConfigEndpoint(
        corvex::backend::loadBackendSettings(), [&client]() -> QANMacHttp& { return *client; }));
    // Nothing listens on port 1 of the loopback address: the connection is refused.
    const json feed = {{"items",
                        {{{"version", "9.0"},
                          {"url", "http://127.0.0.1:1/update.zip"},
                          {"length", 10},
                          {"edSignature", "unused"}}}}};
    ASSERT_TRUE(backend.script({{"path", "/appcast/qan-retry.json"}, {"body", feed}}));

    qan::notify::NotificationCenter center;
    std::vector<QANError> failures;
    auto token = center.addObserver("marketUpdateFailed", [&](const auto& note) {
        failures.push_back(std::any_cast<QANError>(note.object));
    });
    UpdateChecker checker;
    QANUpdateHelper helper(&checker);
    std::vector<std::string> reports;
    QANClientUpdateReporter reporter(
        [&](const std::string& code, const json&) { reports.push_back(code); });
    std::vector<double> delays;
    std::shared_ptr<QANUpdater> updater;
    QANUpgradeTargetDelegate::Environment environment;
    environment.center = &center;
    environment.checker = &checker;
    environment.updateHelper = &helper;
    environment.reporter = &reporter;
    environment.updaterProvider = [&] { return updater; };
    // The retries wait 50 ms instead of 3 and 8 s; the delays asked for are kept.
    environment.retryScheduler = [&](double seconds, std::function<void()> task) {
        delays.push_back(seconds);
        std::shared_ptr<qan::dispatch::Timer> timer = qan::dispatch::Timer::oneShot(
            std::chrono::milliseconds(50), qan::dispatch::mainQueue(), std::move(task));
        return [timer] { timer->cancel(); };
    };
    QANMacUpdateConfig config;
    config.marketAppId = "qan-retry";
    config.marketAppKey = "qan-retry-key";
    config.marketBundleId = "com.velmora.qanmac";
    config.marketAppVersion = "1.0";
    config.marketDelegate = MarketUpgradeDelegate::create(environment);
    config.sentu36 = "0f8fad5b-d9cb-469f-a165-70867728950e";
    config.automaticallyDownloadsUpdates = true;
    QANMacUpdateManager manager;
    updater = manager.getFetchConfigUpdater(config, 0);

    updater->checkForUpdatesInBackground();
    const bool reported = qan::testsupport::eventually(
        [&] {
            qan::dispatch::mainLoop().runUntilIdle();
            return failures.size() >= 2;
        },
        std::chrono::seconds(60));
    FRNetworkImpl::sharedInstance()->setTransport(nullptr);
    ASSERT_TRUE(reported) << "the failure was never reported; reports: " << reports.size();
    EXPECT_EQ(delays, (std::vector<double>{3, 8}));
    EXPECT_EQ(std::count(reports.begin(), reports.end(),
                         QANClientUpdateReporter::kMarketFailedToDownloadUpdateEvent),
              3);
    EXPECT_EQ(failures[0].domain, "QANMacHttp_transport");
    EXPECT_EQ(failures[0].code, 7) << failures[0].message;
    token.reset();
}

}  // namespace
