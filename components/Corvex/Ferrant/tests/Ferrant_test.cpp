#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ferrant/FRConfigInfo.h"
#include "Ferrant/FRNetworkImpl.h"
#include "Ferrant/FRTesselFactoryImpl.h"
#include "Ferrant/FerrantSDKSettings.h"
#include "Ferrant/TalonStorageId.h"
#include "qan/testsupport/test_root.h"

namespace {

TEST(FRConfigInfo, BoolValueReadsWordsThenNumbers) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"true", true}, {"YES", true}, {"False", false}, {"no", false}, {"1", true},
        {"0", false},   {"2.5", true}, {"0.0", false},   {"", false},   {"maybe", false}};
    for (const auto& [text, expected] : cases) {
        FRConfigInfo info;
        info.configValue = text;
        EXPECT_EQ(expected, info.boolValue()) << text;
    }
}

TEST(FRConfigInfo, RecordsRoundTripAndMalformedOnesAreRefused) {
    auto info = FRConfigInfo::fromJson("k", {{"value", "v"}, {"switch", 2}});
    ASSERT_TRUE(info);
    EXPECT_EQ("v", info->configValue);
    EXPECT_EQ(2, info->switchValue);
    EXPECT_EQ(info->toJson(), FRConfigInfo::fromJson("k", info->toJson())->toJson());
    EXPECT_EQ("[1,2]", FRConfigInfo::fromJson("k", {{"value", {1, 2}}})->configValue);
    EXPECT_FALSE(FRConfigInfo::fromJson("", {{"value", "v"}}));
    EXPECT_FALSE(FRConfigInfo::fromJson("k", "text"));
    EXPECT_FALSE(FRConfigInfo::fromJson("k", {{"switch", "on"}}));
}

TEST(FerrantSDKSettings, NeedsAnAppIdAndADependencyRecord) {
    auto depends = std::make_shared<FerrantDepends>();
    EXPECT_FALSE(FerrantSDKSettings::settingWithAppId("", "k", "g", depends));
    EXPECT_FALSE(FerrantSDKSettings::settingWithAppId("a", "k", "g", nullptr));
    auto settings = FerrantSDKSettings::settingWithAppId("a", "k", "g", depends);
    ASSERT_TRUE(settings);
    EXPECT_EQ("10001", settings->systemId());
    EXPECT_EQ("", settings->envId());
    EXPECT_EQ(15, settings->requestTimeout());
    EXPECT_EQ(14400, settings->updateDuration());
    EXPECT_EQ(0, settings->updateMode());
    EXPECT_EQ("Unknown", settings->deviceType());
    EXPECT_EQ("Unknown", settings->systemVersion());
}

TEST(FRNetworkImpl, RefusesToSendWithoutATransport) {
    QANError seen;
    bool replied = false;
    FRNetworkImpl::sharedInstance()->postJson("/x", "{}",
                                              [&](const auto& reply, const QANError& e) {
                                                  replied = reply.has_value();
                                                  seen = e;
                                              });
    EXPECT_FALSE(replied);
    EXPECT_EQ((QANError{FRNetworkErrorDomain, FRNetworkErrorNoEndpoint, "no endpoint configured"}),
              seen);
}

TEST(FRTesselFactoryImpl, OpensPlainNamesUnderItsRootOnly) {
    qan::testsupport::TestRoot root;
    auto& factory = *FRTesselFactoryImpl::sharedInstance();
    factory.setRootPath((root.path() / "kv").string());
    for (const std::string bad : {"", ".", "..", "../up", "a/b"}) {
        EXPECT_FALSE(factory.storageWithId(bad)) << bad;
    }
    auto store = factory.storageWithId("plain");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->setString("v", "k"));
    EXPECT_EQ("v", factory.storageWithId("plain")->stringForKey("k"));
    store->clearAll();
    EXPECT_TRUE(store->allKeys().empty());
    EXPECT_FALSE(std::filesystem::exists(root.path() / "up"));
}

TEST(TalonStorageId, SeparatesItsParts) {
    EXPECT_EQ(talonStorageId("p", {"ab", "c"}), talonStorageId("p", {"ab", "c"}));
    EXPECT_NE(talonStorageId("p", {"ab", "c"}), talonStorageId("p", {"a", "bc"}));
    EXPECT_EQ(0u, talonStorageId("ferrant", {"../x"}).find("ferrant_"));
    EXPECT_EQ(std::string::npos, talonStorageId("ferrant", {"../x"}).find('/'));
}

}  // namespace
