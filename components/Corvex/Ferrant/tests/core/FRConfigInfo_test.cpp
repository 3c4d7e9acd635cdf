#include "Ferrant/core/FRConfigInfo.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Ferrant/core/FRKeyedArchive.h"
#include "Ferrant/core/FerrantErrors.h"
#include "tessel/ArchivedValueCoder.h"

namespace {

using nlohmann::json;
using namespace ferrant;

FRConfigInfo valueOf(const std::optional<std::string>& text, uint64_t switchState = 0) {
    return *FRConfigInfo::create("k", text, switchState, nullptr, 0);
}

TEST(FRConfigInfo, TypedReads) {
    struct Case {
        std::optional<std::string> text;
        bool boolean;
        int64_t integer;
        uint64_t unsignedValue;
        double real;
    };
    const std::vector<Case> cases = {
        {"YES", true, 0, 0, 0},
        {"True", true, 0, 0, 0},
        {"yes", true, 0, 0, 0},
        {"NO", false, 0, 0, 0},
        {"2", true, 2, 2, 2},
        {"-1", true, -1, 0, -1},
        {"0.0", false, 0, 0, 0},
        {"3.7", true, 3, 3, 3.7},
        {"-3.7", true, -3, 0, -3.7},
        {" 12 ", true, 12, 12, 12},
        {"18446744073709551615", true, std::numeric_limits<int64_t>::max(),
         std::numeric_limits<uint64_t>::max(), 18446744073709551615.0},
        {"1e3", true, 1000, 1000, 1000},
        {"abc", false, 0, 0, 0},
        {"12abc", false, 0, 0, 0},
        {"inf", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {std::nullopt, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const FRConfigInfo info = valueOf(c.text);
        const std::string label = c.text.value_or("(none)");
        EXPECT_EQ(info.boolValue(), c.boolean) << label;
        EXPECT_EQ(info.fr_intValue(), c.integer) << label;
        EXPECT_EQ(info.uintValue(), c.unsignedValue) << label;
        EXPECT_DOUBLE_EQ(info.doubleValue(), c.real) << label;
        EXPECT_FLOAT_EQ(info.floatValue(), static_cast<float>(c.real)) << label;
    }
}

TEST(FRConfigInfo, EmptyValueReadsAsNone) {
    const FRConfigInfo info = valueOf("");
    EXPECT_FALSE(info.configValue);
    EXPECT_FALSE(info.stringValue());
    EXPECT_FALSE(info.dataValue());
    EXPECT_FALSE(info.mapValue());
    EXPECT_FALSE(info.arrayValue());
}

TEST(FRConfigInfo, JsonReads) {
    struct Case {
        std::string text;
        std::optional<json> map;
        std::optional<json> array;
    };
    const std::vector<Case> cases = {
        {R"({"a":1})", json{{"a", 1}}, std::nullopt},
        {"{}", json::object(), std::nullopt},
        {R"([{"a":1}])", json{{"a", 1}}, json::array({json{{"a", 1}}})},
        {R"([{"a":1},{"b":2}])", std::nullopt, json::array({json{{"a", 1}}, json{{"b", 2}}})},
        {"[1]", std::nullopt, json::array({1})},
        {"[]", std::nullopt, json::array()},
        {"5", std::nullopt, std::nullopt},
        {"\"s\"", std::nullopt, std::nullopt},
        {"no json", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const FRConfigInfo info = valueOf(c.text);
        EXPECT_EQ(info.mapValue(), c.map) << c.text;
        EXPECT_EQ(info.arrayValue(), c.array) << c.text;
    }
    EXPECT_EQ(valueOf("ab").dataValue(), (std::vector<uint8_t>{'a', 'b'}));
}

TEST(FRConfigInfo, SwitchStateAndCreation) {
    const std::vector<std::pair<uint64_t, std::optional<bool>>> cases = {
        {0, std::nullopt}, {1, true}, {2, false}, {3, std::nullopt}};
    for (const auto& [state, fixed] : cases) {
        const FRConfigInfo info = valueOf("v", state);
        EXPECT_EQ(info.isSwitchOnDefault(true), fixed.value_or(true)) << state;
        EXPECT_EQ(info.isSwitchOnDefault(false), fixed.value_or(false)) << state;
    }
    EXPECT_FALSE(FRConfigInfo::create(std::nullopt, "v", 1, nullptr, 0));
    EXPECT_FALSE(FRConfigInfo::create("", "v", 1, nullptr, 0));

    FRConfigInfo info = valueOf("v", 1);
    info.hitSubTaskId = 77;
    EXPECT_EQ(info.description(), "k: on=1, t=(null), st=77");
    info.debugInfo = "task";
    EXPECT_EQ(info.description(), "k: on=1, t=task, st=77");
}

TEST(FRConfigInfo, ArchiveRoundTripsAndDropsTheMemoryFlags) {
    FRGrayPolicyInfo policy;
    policy.sGrayPolicyId = -5;
    policy.bucket = 3;
    policy.moduleBuckets = 4;
    policy.percentage = 12.5f;
    policy.params = json{{"p", 1}, {"q", "x"}};
    policy.expName = "exp";
    auto ab = std::make_shared<const FRABTestInfo>(FRABTestInfo::fromGrayPolicyInfo(policy));

    FRConfigInfo info = *FRConfigInfo::create("k", "v", 2, ab, 1234567890123);
    info.conditionId = -9;
    info.config_value_type = 6;
    info.debugInfo = "d";
    info.isNeedReport = true;
    info.hasInvoteGetEvent = true;

    std::string error;
    auto back = FRConfigInfo::unarchive(info.archive(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->key, "k");
    EXPECT_EQ(back->configValue, "v");
    EXPECT_EQ(back->switchValue, 2u);
    EXPECT_EQ(back->conditionId, -9);
    EXPECT_EQ(back->config_value_type, 6u);
    EXPECT_EQ(back->debugInfo, "d");
    EXPECT_EQ(back->hitSubTaskId, 1234567890123);
    ASSERT_TRUE(back->abTestInfo);
    EXPECT_EQ(*back->abTestInfo, *ab);
    EXPECT_FALSE(back->isNeedReport);
    EXPECT_FALSE(back->hasInvoteGetEvent);

    auto plain = FRConfigInfo::unarchive(valueOf(std::nullopt).archive(), &error);
    ASSERT_TRUE(plain) << error;
    EXPECT_FALSE(plain->configValue);
    EXPECT_FALSE(plain->abTestInfo);
}

TEST(FRConfigInfo, ForeignOrDamagedArchivesAreRefused) {
    const tessel::Bytes good = valueOf("v").archive();
    FRKeyedArchiver wrongType;
    wrongType.encodeInt("key", 5);
    FRKeyedArchiver noKey;
    noKey.encodeString("configValue", "v");
    FRKeyedArchiver wideCondition;
    wideCondition.encodeString("key", "k");
    wideCondition.encodeInt("conditionId", int64_t{1} << 40);
    FRKeyedArchiver badAb;
    badAb.encodeString("key", "k");
    badAb.encodeBytes("abTestInfo", {0xff});

    const std::vector<std::pair<const char*, tessel::Bytes>> cases = {
        {"empty", {}},
        {"truncated", tessel::Bytes(good.begin(), good.end() - 1)},
        {"not a map", tessel::encodeArchivedValue(tessel::ArchivedValue(int64_t{1}))},
        {"key of another type", wrongType.finish()},
        {"no key", noKey.finish()},
        {"condition id beyond 32 bits", wideCondition.finish()},
        {"damaged A/B information", badAb.finish()},
    };
    for (const auto& [label, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(FRConfigInfo::unarchive(bytes, &error)) << label;
        EXPECT_FALSE(error.empty()) << label;
    }
}

TEST(FerrantErrors, DomainsCodesAndDescriptions) {
    const QANError plain = fr_clientError(FRErrorArgument);
    EXPECT_EQ(plain.domain, "FerrantClientErrorDomain");
    EXPECT_EQ(plain.code, 90);
    EXPECT_TRUE(plain.message.empty());
    const QANError server = fr_serverError(10, "busy");
    EXPECT_EQ(server.domain, "FerrantServerErrorDomain");
    EXPECT_EQ(server.message, "busy");
}

}  // namespace
