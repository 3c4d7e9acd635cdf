#include "QANMacSentu/QANMacSentu.h"

#include <gtest/gtest.h>

#include "SentuTestSupport.h"

namespace {

const SentuContent kPair{"a1b2c3d4e5f60718", "5d41402a-bc4b-4a76-9b71-9d911017c592"};

TEST(QANMacSentuFetch, ConcurrentCallersShareOneServiceFetchThenTheCacheAnswers) {
    SentuFixture f;
    auto sentu = f.makeReadySentu();
    f.service->holdAsync = true;
    for (int i = 0; i < 3; ++i) sentu->getSENTUWithBlock(f.recorder());
    ASSERT_TRUE(f.drainUntil([&] { return f.service->fetchesSoFar() == 1; }));
    f.settle(*sentu);
    EXPECT_EQ(f.answerCount(), 0u);

    f.service->releaseAsync(kPair);
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 3; }));
    const SentuFixture::Answer expected{kPair.oldSentu, kPair.newSentu};
    EXPECT_EQ(f.answers(), std::vector<SentuFixture::Answer>(3, expected));
    EXPECT_EQ(f.stored("qan_sentu"), kPair.oldSentu);
    EXPECT_EQ(f.stored("qan_sentu36"), kPair.newSentu);

    // Known now: answered from memory, without the service.
    sentu->getSENTUWithBlock(f.recorder());
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 4; }));
    EXPECT_EQ(f.answers().back(), expected);
    EXPECT_EQ(f.service->fetchesSoFar(), 1);
    EXPECT_TRUE(f.answeredOnlyOnMainThread());
    EXPECT_TRUE(f.readyNotifications().empty());
}

TEST(QANMacSentuFetch, ServiceWithoutLongIdentifierFallsBackToThePersistedPair) {
    SentuFixture f;
    f.store->setString("0000111122223333", "qan_sentu");
    f.store->setString("persisted-36", "qan_sentu36");
    f.service->asyncContent = {"ffff000011112222", ""};
    auto sentu = f.makeReadySentu();
    sentu->getSENTUWithBlock(f.recorder());
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 1; }));
    // The service's short identifier replaced the persisted one before the fallback read it.
    EXPECT_EQ(f.answers()[0], SentuFixture::Answer("ffff000011112222", "persisted-36"));
}

struct GetterCase {
    const char* name;
    SentuContent service;
    std::string storedShort;
    std::string storedLong;
    std::string expectedShort;
    std::string expectedLong;
};

void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.name; }

class QANMacSentuGetters : public ::testing::TestWithParam<GetterCase> {};

TEST_P(QANMacSentuGetters, AnswerCacheThenServiceThenPersistedCopy) {
    const auto& c = GetParam();
    SentuFixture f;
    if (!c.storedShort.empty()) f.store->setString(c.storedShort, "qan_sentu");
    if (!c.storedLong.empty()) f.store->setString(c.storedLong, "qan_sentu36");
    f.service->syncContent = c.service;
    auto sentu = f.makeReadySentu();
    EXPECT_EQ(sentu->getSentu(), c.expectedShort);
    EXPECT_EQ(sentu->getSentu36(), c.expectedLong);
    // Once known, the cache answers even when the service no longer does.
    f.service->syncContent = {};
    EXPECT_EQ(sentu->getSentu(), c.expectedShort);
    EXPECT_EQ(sentu->getSentu36(), c.expectedLong);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, QANMacSentuGetters,
    ::testing::Values(GetterCase{"service", kPair, "old-short", "old-long", kPair.oldSentu,
                                 kPair.newSentu},
                      GetterCase{"persisted", {}, "old-short", "old-long", "old-short", "old-long"},
                      GetterCase{"mixed", {"s16", ""}, "", "old-long", "s16", "old-long"},
                      GetterCase{"nothing", {}, "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QANMacSentuReady, LateLongIdentifierIsAnnouncedOnce) {
    SentuFixture f;
    auto sentu = f.makeReadySentu();
    sentu->getSENTUWithBlock(f.recorder());  // nothing known, no proxy: answered empty
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 1; }));
    EXPECT_EQ(f.answers()[0], SentuFixture::Answer("", ""));

    f.service->syncContent = kPair;
    sentu->fetch();
    ASSERT_TRUE(f.drainUntil([&] { return f.readyNotifications().size() == 1; }));
    const qan::notify::UserInfo expected{{"sentu16", kPair.oldSentu}, {"sentu36", kPair.newSentu}};
    EXPECT_EQ(f.readyNotifications()[0], expected);

    sentu->fetch();
    f.settle(*sentu);
    EXPECT_EQ(f.readyNotifications().size(), 1u);
}

TEST(QANMacSentuReady, NotAnnouncedWhenNobodyWasAnsweredYet) {
    SentuFixture f;
    f.service->syncContent = kPair;
    auto sentu = f.makeReadySentu();
    sentu->fetch();
    f.settle(*sentu);
    EXPECT_TRUE(f.readyNotifications().empty());
    EXPECT_EQ(sentu->getSentu36(), kPair.newSentu);
}

TEST(QANMacSentuSetup, UseBeforeSetupAnswersEmptyValues) {
    SentuFixture f;
    f.service->syncContent = kPair;
    auto sentu = f.makeSentu();
    sentu->setupWithAppKey("", true);  // refused: no app key

    sentu->getSENTUWithBlock(f.recorder());
    sentu->preWarm();
    sentu->fetch();
    EXPECT_EQ(sentu->getSentu(), "");
    EXPECT_EQ(sentu->getSentu36(), "");
    EXPECT_EQ(sentu->getToken(), "");
    EXPECT_EQ(sentu->getUSKeyWithBusId("store", "info"), "");
    EXPECT_EQ(sentu->getPelintVersion(), std::nullopt);
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 1; }));
    EXPECT_EQ(f.answers()[0], SentuFixture::Answer("", ""));
    EXPECT_FALSE(f.service->started);
    EXPECT_EQ(f.service->fetchesSoFar(), 0);
}

TEST(QANMacSentuSetup, SetsUpTheServiceOnceAndForwardsItsLogLines) {
    SentuFixture f;
    auto sentu = f.makeSentu();
    sentu->setupWithAppKey("app-key", /*isRelease=*/false);
    sentu->setupWithAppKey("other-key", true);
    f.settle(*sentu);
    EXPECT_TRUE(f.service->started);
    EXPECT_TRUE(f.service->mainInstance);
    EXPECT_TRUE(f.service->debug);
    EXPECT_EQ(sentu->getPelintVersion(), "fake-1");
    EXPECT_EQ(sentu->getToken(), "tok-7f3a91c2");
    EXPECT_EQ(sentu->getUSKeyWithBusId("bus", ""), "app-key||bus||");

    f.service->log("hello from the service");
    auto lines = f.logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[SentuSDK] hello from the service"),
              lines.end());
}

TEST(QANMacSentuUSKey, UsesTheLongIdentifierAndRetriesAfterAGeneratorFailure) {
    SentuFixture f;
    f.store->setString("stored-36", "qan_sentu36");
    f.service->hasKeyGenerator = false;
    auto sentu = f.makeReadySentu();
    EXPECT_EQ(sentu->getUSKeyWithBusId("bus", "info"), "");

    f.service->hasKeyGenerator = true;
    EXPECT_EQ(sentu->getUSKeyWithBusId("", "info"), "");
    EXPECT_EQ(sentu->getUSKeyWithBusId("bus", "info"), "app-key||bus|stored-36|info");
    f.service->syncContent = kPair;
    sentu->fetch();
    EXPECT_EQ(sentu->getUSKeyWithBusId("bus", "info"), "app-key||bus|" + kPair.newSentu + "|info");
    for (const auto& line : f.logLines()) {
        EXPECT_EQ(line.find("app-key||bus"), std::string::npos) << line;
    }
}

}  // namespace
