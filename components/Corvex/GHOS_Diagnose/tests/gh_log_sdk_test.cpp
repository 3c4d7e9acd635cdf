#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHLogSDK.h"
#include "GHOS_Diagnose/GHLogSDKConfig.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;

namespace {

class FakeDataSource : public GHLogSDKDataSource {
  public:
    std::string guidForGHLog() override { return "guid-42"; }
    std::vector<std::string> whitelistForAutoUploadTags() override { return {}; }
    std::vector<std::string> extraFilesForGHLogReport() override { return {}; }
};

struct Outcome {
    bool called = false;
    bool success = false;
    std::string message;
};

Outcome upload(const std::vector<std::string>& files) {
    Outcome outcome;
    GHLogSDK::sharedInstance().uploadFiles(files, "tag", "summary", std::nullopt,
                                           [&](bool ok, const std::string& msg) {
                                               outcome = {true, ok, msg};
                                           });
    return outcome;
}

TEST(GHLogSDK, RefusesUntilStartedAndAnEndpointIsSetThenPacksAndUploads) {
    qan::testsupport::TestRoot root;
    const fs::path log = root.path() / "a.log";
    std::ofstream(log) << "hello";
    auto& sdk = GHLogSDK::sharedInstance();

    EXPECT_EQ(upload({}).message, GHLogSDK::kEmptyFilesMessage);
    EXPECT_EQ(upload({log.string()}).message, GHLogSDK::kNotStartedMessage);

    auto dataSource = std::make_shared<FakeDataSource>();
    auto packer = std::make_shared<GHLogFilePackerImp>();
    packer->setCustomPackDir((root.path() / "pack").string());
    ASSERT_TRUE(sdk.startWithConfig(GHLogSDKConfig::configWithAppId(
        "app", "key", dataSource, GHIAGDepends::dependsWithLogImp(nullptr, nullptr, packer))));
    const Outcome refused = upload({log.string()});
    EXPECT_TRUE(refused.called);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, GHLogSDK::kNoEndpointMessage);
    EXPECT_FALSE(fs::exists(root.path() / "pack")) << "nothing is packed without an endpoint";

    struct Case {
        bool serverOk;
        std::string serverMessage;
    } cases[] = {{true, ""}, {false, "quota exceeded"}};
    for (const auto& c : cases) {
        std::optional<GHLogUploadRequest> seen;
        bool archiveExistedDuringUpload = false;
        sdk.setUploadTransport([&](const GHLogUploadRequest& request, GHLogUploadCompletion done) {
            seen = request;
            archiveExistedDuringUpload = fs::is_regular_file(request.archivePath);
            done(c.serverOk, c.serverMessage);
        });
        const Outcome outcome = upload({log.string()});
        ASSERT_TRUE(seen);
        EXPECT_TRUE(archiveExistedDuringUpload);
        EXPECT_EQ(fs::path(seen->archivePath).parent_path(), root.path() / "pack");
        EXPECT_FALSE(fs::exists(seen->archivePath)) << "the packed archive is removed afterwards";
        EXPECT_EQ(seen->files, std::vector<std::string>{log.string()});
        EXPECT_EQ(seen->guid, "guid-42");
        EXPECT_EQ(seen->appId, "app");
        EXPECT_EQ(outcome.success, c.serverOk);
        EXPECT_EQ(outcome.message, c.serverMessage);
    }
    // Not started again, as the next run of this test in the same process expects.
    sdk.setUploadTransport({});
    sdk.startWithConfig(nullptr);
}

TEST(GHLogSDKConfig, AutoUploadLimitFollowsTheStatusAndStrategy) {
    auto strategy = std::make_shared<GHLogFrequencyControlStrategy>();
    strategy->setTimes(1);
    strategy->setTimeInterval(60);
    struct Case {
        bool limited;
        std::shared_ptr<GHLogFrequencyControlStrategy> strategy;
        std::optional<std::pair<int64_t, double>> expected;
    } cases[] = {
        {true, strategy, std::make_pair(int64_t{1}, 60.0)},
        {true, nullptr, std::make_pair(int64_t{2}, 300.0)},
        {false, strategy, std::nullopt},
    };
    for (const auto& c : cases) {
        auto config = GHLogSDKConfig::configWithAppId("a", "k", {}, nullptr);
        config->setFrequencyLimitStatusForAutoUpload(c.limited, c.strategy);
        const auto limit = config->autoUploadLimit();
        std::optional<std::pair<int64_t, double>> got;
        if (limit) got = std::make_pair(limit->times(), limit->timeInterval());
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
