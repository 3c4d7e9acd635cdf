#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacHttp/QANMacHttpErrors.h"
#include "StorvaneUpdates/QANClientUpdateReporter.h"
#include "StorvaneUpdates/QANIsRetriableNetworkError.h"
#include "StorvaneUpdates/QANUpdateHelper.h"
#include "StorvaneUpdates/UpdateChecker.h"

namespace {

TEST(QANIsRetriableNetworkError, Causes) {
    const struct {
        std::optional<QANError> error;
        bool retriable;
    } cases[] = {
        {std::nullopt, false},
        {QANError{}, false},
        {QANError{"NSURLErrorDomain", -1001, "timed out"}, true},
        {QANError{"kCFErrorDomainCFNetwork", -1009, "offline"}, true},
        {QANError{"NSURLErrorDomain", -1200, "tls"}, true},
        {QANError{"NSURLErrorDomain", -1011, "bad response"}, false},
        {QANError{QANMacHttpErrorDomainTransport, 28, "timeout"}, true},
        {QANError{QANMacHttpErrorDomainTransport, 7, "connect"}, true},
        {QANError{QANMacHttpErrorDomainTransport, 22, "http error"}, false},
        {QANError{QANMacHttpErrorDomainResponse, 503, "unavailable"}, false},
        {QANError{"Other", -1001, "same code, other domain"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANIsRetriableNetworkError(c.error), c.retriable)
            << (c.error ? describe(*c.error) : "none");
    }
}

TEST(QANUpdateHelper, FollowsTheReadyFlags) {
    UpdateChecker checker;
    QANUpdateHelper helper(&checker);
    EXPECT_FALSE(helper.canUpdateDirectly());
    EXPECT_FALSE(helper.needQuitEngineToUpdate());
    checker.setIsMarketReadyToInstall(true);
    EXPECT_TRUE(helper.canUpdateDirectly());
    EXPECT_FALSE(helper.needQuitEngineToUpdate());
    checker.setIsExeEngineReadyToInstall(true);
    EXPECT_TRUE(helper.needQuitEngineToUpdate());
    checker.setMarkerUpdaterInitializationResult(UpdateChecker::kStartFailed);
    EXPECT_EQ(checker.markerUpdaterInitializationResult(), 2);
    checker.reset();
    EXPECT_FALSE(helper.needQuitEngineToUpdate());
    EXPECT_EQ(checker.markerUpdaterInitializationResult(), 0);

    bool mayQuit = false;
    helper.handleQuitEngineToExit([&](bool ok) { mayQuit = ok; });
    EXPECT_TRUE(mayQuit);

    int relaunches = 0;
    EXPECT_FALSE(helper.relaunchHandler());
    helper.setRelaunchHandler([&] { ++relaunches; });
    helper.relaunchHandler()();
    EXPECT_EQ(relaunches, 1);
    helper.setRelaunchHandler(nullptr);
    EXPECT_FALSE(helper.relaunchHandler());
}

TEST(QANClientUpdateReporter, EventCodesAndBaseFields) {
    std::vector<std::pair<std::string, nlohmann::json>> sent;
    QANClientUpdateReporter reporter([&](const std::string& code, const nlohmann::json& params) {
        sent.emplace_back(code, params);
    });
    reporter.reportEngineFindValidUpdateEventWithFormatType("apk");
    reporter.reportEngineFailedToDownloadUpdateEvent(-1009, "offline", "exe");
    reporter.reportMarketCheckForUpdateFinishedEvent(0, "");
    reporter.reportMarketDidExtractUpdateEvent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].first, "engine_find_valid_update");
    EXPECT_EQ(sent[0].second, (nlohmann::json{{"code", 0}, {"msg", ""}, {"format_type", "apk"}}));
    EXPECT_EQ(sent[1].first, "engine_failed_to_download_update");
    EXPECT_EQ(sent[1].second,
              (nlohmann::json{{"code", -1009}, {"msg", "offline"}, {"format_type", "exe"}}));
    EXPECT_EQ(sent[2].first, "market_check_for_appcast_update_finished");
    EXPECT_FALSE(sent[2].second.contains("format_type"));
    EXPECT_EQ(sent[3].first, "market_did_extract_update");
}

}  // namespace
