#include "StorvaneCore/QANPseudoProtocol.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

using Urls = std::vector<std::string>;

class PseudoProtocolTest : public ::testing::Test {
  protected:
    PseudoProtocolTest() { QANPseudoProtocol::resetProcessState(); }
    ~PseudoProtocolTest() override { QANPseudoProtocol::resetProcessState(); }

    std::shared_ptr<QANPseudoProtocol::Listener> listener(std::vector<Urls>& received) {
        return std::make_shared<QANPseudoProtocol::Listener>(
            [&received](const Urls& urls) { received.push_back(urls); });
    }
    storvane::testing::StoreTestEnvironment env;
};

TEST_F(PseudoProtocolTest, OnlyItsOwnScheme) {
    EXPECT_TRUE(QANPseudoProtocol::canHandleURL("pavlow://app/callAppAutoAdaptiveEnv?pkgname=x"));
    EXPECT_FALSE(QANPseudoProtocol::canHandleURL("PAVLOW://app"));
    EXPECT_FALSE(QANPseudoProtocol::canHandleURL("pavlowx://app"));
    EXPECT_FALSE(QANPseudoProtocol::canHandleURL("qan://main/home"));
    EXPECT_FALSE(QANPseudoProtocol::canHandleURL("pavlow"));

    QANPseudoProtocol::routeURLs({"qan://main/home", "https://example.com"});
    std::vector<Urls> received;
    auto first = listener(received);
    QANPseudoProtocol::addListener(first);
    EXPECT_TRUE(received.empty()) << "other schemes are neither delivered nor kept";
}

TEST_F(PseudoProtocolTest, PendingURLsGoToTheFirstListenerOnly) {
    QANPseudoProtocol::routeURLs({"pavlow://a"});
    QANPseudoProtocol::routeURLs({"https://x", "pavlow://b"});
    std::vector<Urls> first;
    std::vector<Urls> second;
    auto one = listener(first);
    auto two = listener(second);
    QANPseudoProtocol::addListener(one);
    QANPseudoProtocol::addListener(two);
    EXPECT_EQ(first, (std::vector<Urls>{{"pavlow://a", "pavlow://b"}}));
    EXPECT_TRUE(second.empty());

    QANPseudoProtocol::routeURLs({"pavlow://c"});
    EXPECT_EQ(first.back(), Urls{"pavlow://c"});
    EXPECT_EQ(second, (std::vector<Urls>{{"pavlow://c"}}));
    QANPseudoProtocol::routeURLs({"qan://x"});
    EXPECT_EQ(first.size(), 2u) << "an empty batch calls nobody";
}

TEST_F(PseudoProtocolTest, AReleasedListenerHearsNothing) {
    std::vector<Urls> received;
    auto held = listener(received);
    QANPseudoProtocol::addListener(held);
    held.reset();
    QANPseudoProtocol::routeURLs({"pavlow://late"});
    EXPECT_TRUE(received.empty());
    // With no live listener the URL waits for the next one.
    std::vector<Urls> next;
    auto again = listener(next);
    QANPseudoProtocol::addListener(again);
    EXPECT_EQ(next, (std::vector<Urls>{{"pavlow://late"}}));
    QANPseudoProtocol::addListener(nullptr);
}

TEST_F(PseudoProtocolTest, AListenerMayRouteAgainOnItsThread) {
    std::vector<Urls> received;
    std::shared_ptr<QANPseudoProtocol::Listener> reentrant;
    reentrant = std::make_shared<QANPseudoProtocol::Listener>([&](const Urls& urls) {
        received.push_back(urls);
        if (urls.front() == "pavlow://outer") QANPseudoProtocol::routeURLs({"pavlow://inner"});
    });
    QANPseudoProtocol::addListener(reentrant);
    QANPseudoProtocol::routeURLs({"pavlow://outer"});
    EXPECT_EQ(received, (std::vector<Urls>{{"pavlow://outer"}, {"pavlow://inner"}}));
}

}  // namespace
