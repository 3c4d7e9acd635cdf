#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Ferrant/FerrantJsonModelImpl.h"
#include "Ferrant/core/FRConfigServerPullRecords.h"
#include "Ferrant/core/FRConfigServerRequestRecords.h"
#include "Ferrant/core/FerrantJsonModelMediator.h"

namespace {

using nlohmann::json;
using namespace ferrant;

FerrantJsonModelMediator mediator() {
    return FerrantJsonModelMediator(FerrantJsonModelImpl::sharedInstance());
}

json written(const auto& record) {
    auto text = mediator().modelToJSONData(record);
    EXPECT_TRUE(text);
    return json::parse(text.value_or("null"));
}

TEST(FRConfigServerRecords, PullRequestWritesSetMembersFlagsAndBooleans) {
    FRConfigServerPullRequest byKeys;
    byKeys.systemID = "10013";
    byKeys.pullType = 3;
    byKeys.pullParams.emplace();
    byKeys.pullParams->keys = std::vector<std::string>{"a", "b"};
    byKeys.pullParams->isDebugPackage = false;
    byKeys.pullParams->isParallelPull = true;
    byKeys.pullParams->properties.emplace();
    byKeys.pullParams->properties->is64Bit = true;
    byKeys.systemBizParams.emplace();
    byKeys.systemBizParams->tabBizParams.emplace();
    byKeys.systemBizParams->tabBizParams->isInitRequest = 1;

    FRConfigServerPullRequest everything;
    everything.pullType = 4;
    everything.pullParams.emplace();
    everything.pullParams->isDebugPackage = true;

    const json keys = written(byKeys);
    EXPECT_EQ(keys["pullParams"]["keys"], json({"a", "b"}));
    EXPECT_FALSE(keys["pullParams"].contains("groupIDs"));
    EXPECT_EQ(keys["pullParams"]["isParallelPull"], json(true));
    EXPECT_EQ(keys["pullParams"]["isDebugPackage"], json(false));
    EXPECT_EQ(keys["pullParams"]["properties"]["is64Bit"], json(true));
    EXPECT_EQ(keys["systemBizParams"]["tabBizParams"]["isInitRequest"], json(1));
    EXPECT_FALSE(keys.contains("context"));

    const json all = written(everything);
    EXPECT_FALSE(all["pullParams"].contains("keys"));
    EXPECT_FALSE(all["pullParams"].contains("groupIDs"));
    EXPECT_FALSE(all["pullParams"].contains("isParallelPull"));
    EXPECT_FALSE(all.contains("systemBizParams"));
    // Integers are always written.
    EXPECT_EQ(all["configType"], json(0));
    EXPECT_EQ(all["timestamp"], json(0));
    EXPECT_EQ(all["target"], json(0));
}

TEST(FRConfigServerRecords, RenamedMembersUseTheirWireNames) {
    struct Case {
        json actual;
        json expected;
    };
    FRSDKConfigServerGetConfigRequest sdk;
    sdk.systemID = "s";
    sdk.appID = "a";
    sdk.appVersion = "1";
    sdk.uniqueId = "u";
    FRConfigServerBatchPullRequest batch;
    FREncryptRequest envelope;
    envelope.cipher_text = "c";
    envelope.public_key_version = 1;
    envelope.pull_key = "k";
    batch.reqList = std::vector<FREncryptRequest>{envelope};

    const std::vector<Case> cases = {
        {written(sdk), json{{"system_id", "s"},
                            {"app_id", "a"},
                            {"platform", 0},
                            {"app_version", "1"},
                            {"unique_id", "u"}}},
        // debug_info is never set and so never written.
        {written(envelope),
         json{{"cipher_text", "c"}, {"public_key_version", 1}, {"pull_key", "k"}}},
        {written(batch), json{{"req_list", json::array({written(envelope)})}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(FRConfigServerRecords, PullAnswerReadsNestedRecordsAndDefaults) {
    const std::string text = R"({
        "code": 0, "context": "ctx", "hasNext": true, "isOverwrite": 1, "unknown": [1],
        "hitSubTaskTag": [7, "x"], "bizData": {"b": 1},
        "configs": [
            {"key": "k1", "op": 1, "value": "{\"config_value\":\"v\",\"switch_state\":1}",
             "report": {"hitSubTaskID": 42},
             "bizContent": {"tab": {"expData": "{}", "conditionID": 9}}},
            {"key": "k2", "op": 2}
        ]})";
    auto answer = mediator().modelWithJSON<FRConfigServerPullResponse>(text);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->context, "ctx");
    EXPECT_EQ(answer->hasNext, 1);
    EXPECT_EQ(answer->isOverwrite, 1);
    EXPECT_EQ(answer->hitSubTaskTag, json({7, "x"}));
    // Members the answer leaves out read as 0.
    EXPECT_EQ(answer->serverTime, 0u);
    EXPECT_EQ(answer->interval, 0u);
    EXPECT_EQ(answer->softInterval, 0u);
    EXPECT_EQ(answer->hardInterval, 0u);
    EXPECT_EQ(answer->sampling, 0u);
    ASSERT_TRUE(answer->configs);
    ASSERT_EQ(answer->configs->size(), 2u);
    const auto& first = (*answer->configs)[0];
    EXPECT_EQ(first.report->hitSubTaskID, 42);
    EXPECT_EQ(first.bizContent->tab->conditionID, 9);
    EXPECT_FALSE(first.detailInfo);
    EXPECT_FALSE((*answer->configs)[1].value);

    auto detail = mediator().modelWithJSON<FRServerConfigDetailInfo>(*first.value);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->config_value, "v");
    EXPECT_EQ(detail->switch_state, 1u);
    auto empty = mediator().modelWithJSON<FRServerConfigDetailInfo>("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->config_value);
    EXPECT_EQ(empty->config_value_type, 0u);

    EXPECT_EQ(first.description(),
              "{\n  key: k1, \n  value: " + *first.value + ", \n  op:1, \n  hitSubTask:42 \n}");
}

TEST(FRConfigServerRecords, MalformedAnswersAreRefusedWithTheMemberNamed) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "not JSON"},
        {"[1]", "not a JSON object"},
        {R"({"code": "0"})", "code"},
        {R"({"code": -1})", "code"},
        {R"({"interval": 4294967296})", "interval"},
        {R"({"hasNext": "yes"})", "hasNext"},
        {R"({"configs": {"key": "k"}})", "configs"},
        {R"({"configs": [{"key": 5}]})", "configs"},
        {R"({"bizData": [1]})", "bizData"},
    };
    for (const auto& [text, named] : cases) {
        std::string error;
        EXPECT_FALSE(mediator().modelWithJSON<FRConfigServerPullResponse>(text, &error)) << text;
        EXPECT_NE(error.find(named), std::string::npos) << text << " -> " << error;
    }
}

TEST(FRConfigServerRecords, OtherAnswersReadTheirWireNames) {
    auto sdk = mediator().modelWithJSON<FRSDKConfigServerGetResponse>(
        R"({"ret_code": 3, "ret_msg": "m", "data": {"tab_gray": true, "tab_data_check": 1}})");
    ASSERT_TRUE(sdk);
    EXPECT_EQ(sdk->code, 3u);
    EXPECT_EQ(sdk->msg, "m");
    EXPECT_EQ(sdk->data->tabGray, 1);
    EXPECT_EQ(sdk->data->tabDataCheck, 1);

    auto batch = mediator().modelWithJSON<FRConfigServerBatchPullResponse>(
        R"({"rsp_list": {"sign1": {"ret_code": 0, "cipher_text": "x"}}, "not_batch_merge": 0})");
    ASSERT_TRUE(batch);
    auto member = mediator().modelWithJSONObject<FREncryptResponse>((*batch->rspDic)["sign1"]);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->cipher_text, "x");

    auto get = mediator().modelWithJSON<FRConfigServerGetResponse>(
        R"({"code": 0, "taskIDConfig": {"t1": {"key": "k", "op": 0, "value": "{}"}}})");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->taskIDConfig->at("t1").key, "k");
}

TEST(FRConfigServerRecords, MediatorWithoutImplementationAnswersNone) {
    FerrantJsonModelMediator none(nullptr);
    EXPECT_FALSE(none.modelToJSONData(FRAddExpListRequest{}));
    EXPECT_FALSE(none.modelWithJSON<FRAddExpListResponse>("{}"));
}

}  // namespace
