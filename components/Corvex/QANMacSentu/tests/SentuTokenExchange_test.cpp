#include <stdexcept>

#include <gtest/gtest.h>

#include "QANMacSentu/QANMacSentu.h"
#include "SentuTestSupport.h"

namespace {

using Json = nlohmann::json;
using Answer = SentuFixture::Answer;

const std::string kToken = "tok-7f3a91c2";

// How the fake backend answers one exchange.
enum class Backend { Absent, Succeeds, Fails, Throws, AnswersTwice };
enum class Network { NoProvider, Reachable, Unreachable };

struct ExchangeCase {
    const char* name;
    Backend backend;
    Json response;  // for Succeeds and AnswersTwice (first answer)
    Network network;
    std::string token;
    bool expectRequest;
    Answer expectedAnswer;
    std::string expectedStored36;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

class SentuTokenExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(SentuTokenExchange, AnswersWaitingCallersAsTheBackendAllows) {
    const auto& c = GetParam();
    SentuFixture f;
    f.service->asyncContent = {"cached-16", ""};
    f.service->token = c.token;
    std::mutex mutex;  // outlives the facade, whose proxy uses it
    std::vector<Json> bodies;
    auto sentu = f.makeReadySentu();
    if (c.backend != Backend::Absent) {
        sentu->setTokenExchangeProxy([&, c](const Json& body, auto success, auto failure) {
            {
                std::lock_guard lock(mutex);
                bodies.push_back(body);
            }
            switch (c.backend) {
                case Backend::Succeeds:
                    success(c.response);
                    break;
                case Backend::Fails:
                    failure(QANError{"NSURLErrorDomain", -1009, "offline"});
                    break;
                case Backend::Throws:
                    throw std::runtime_error("proxy broke");
                case Backend::AnswersTwice:
                    success(c.response);
                    success(Json{{"code", 0}, {"q16", "late-16"}, {"q36", "late-36"}});
                    failure(QANError{"NSURLErrorDomain", -1001, "timeout"});
                    break;
                case Backend::Absent:
                    break;
            }
        });
    }
    if (c.network != Network::NoProvider) {
        bool reachable = c.network == Network::Reachable;
        sentu->setNetworkReachableProvider([reachable] { return reachable; });
    }

    sentu->getSENTUWithBlock(f.recorder());
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 1; }));
    EXPECT_EQ(f.answers()[0], c.expectedAnswer);
    EXPECT_EQ(f.stored("qan_sentu36"), c.expectedStored36);
    // Exchanged identifiers stay out of the memory cache; the getters find the stored copy.
    EXPECT_EQ(sentu->getSentu36(), c.expectedStored36);
    // First fetch: nobody had been answered before, so nothing is announced.
    EXPECT_TRUE(f.readyNotifications().empty());

    std::lock_guard lock(mutex);
    if (c.expectRequest) {
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0], (Json{{"platform", 1}, {"token", c.token}, {"use_q16", false}}));
    } else {
        EXPECT_TRUE(bodies.empty());
    }
    bool requestLogged = false;
    for (const auto& line : f.logLines()) {
        EXPECT_EQ(line.find(kToken), std::string::npos) << "token leaked: " << line;
        requestLogged |= line.find("tokenLength:12 token:<masked>") != std::string::npos;
    }
    EXPECT_EQ(requestLogged, c.expectRequest);
}

const Json kGood = {{"code", 0}, {"q16", "ex-16"}, {"q36", "ex-36"}};

// The service knows only "cached-16"; a refused or impossible exchange answers with that.
const Answer kCachedOnly{"cached-16", ""};

// clang-format off
const ExchangeCase kExchangeCases[] = {
    {"Success", Backend::Succeeds, kGood, Network::NoProvider, kToken, true, {"ex-16", "ex-36"}, "ex-36"},
    {"SuccessWithoutQ16KeepsCachedShort", Backend::Succeeds, Json{{"code", 0}, {"q36", "ex-36"}},
     Network::Reachable, kToken, true, {"cached-16", "ex-36"}, "ex-36"},
    {"CodeAsNumericText", Backend::Succeeds, Json{{"code", "0"}, {"q16", "ex-16"}, {"q36", "ex-36"}},
     Network::NoProvider, kToken, true, {"ex-16", "ex-36"}, "ex-36"},
    {"OnlyTheFirstAnswerCounts", Backend::AnswersTwice, kGood, Network::NoProvider, kToken, true,
     {"ex-16", "ex-36"}, "ex-36"},
    {"RejectedCode", Backend::Succeeds, Json{{"code", 1001}, {"q16", "ex-16"}, {"q36", "ex-36"}},
     Network::NoProvider, kToken, true, kCachedOnly, ""},
    {"RejectedWithoutQ36", Backend::Succeeds, Json{{"code", 0}, {"q16", "ex-16"}},
     Network::NoProvider, kToken, true, kCachedOnly, ""},
    {"RejectedWithoutCode", Backend::Succeeds, Json{{"q16", "ex-16"}, {"q36", "ex-36"}},
     Network::NoProvider, kToken, true, kCachedOnly, ""},
    {"RejectedFractionalCode", Backend::Succeeds, Json{{"code", 0.5}, {"q36", "ex-36"}},
     Network::NoProvider, kToken, true, kCachedOnly, ""},
    {"RejectedNotAnObject", Backend::Succeeds, Json::array({0, "ex-36"}),
     Network::NoProvider, kToken, true, kCachedOnly, ""},
    {"RejectedIdentifierWithLineBreak", Backend::Succeeds, Json{{"code", 0}, {"q36", "ex-36\r\nX-Injected: 1"}},
     Network::NoProvider, kToken, true, kCachedOnly, ""},
    {"NetworkFailure", Backend::Fails, {}, Network::NoProvider, kToken, true, kCachedOnly, ""},
    {"ProxyThrows", Backend::Throws, {}, Network::NoProvider, kToken, true, kCachedOnly, ""},
    {"NoProxy", Backend::Absent, {}, Network::NoProvider, kToken, false, kCachedOnly, ""},
    {"NetworkUnreachable", Backend::Succeeds, kGood, Network::Unreachable, kToken, false, kCachedOnly, ""},
    {"NoToken", Backend::Succeeds, kGood, Network::NoProvider, "", false, kCachedOnly, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SentuTokenExchange, ::testing::ValuesIn(kExchangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SentuTokenExchangeLater, ArrivalAfterAnEmptyAnswerIsAnnounced) {
    SentuFixture f;
    auto sentu = f.makeReadySentu();
    sentu->getSENTUWithBlock(f.recorder());  // no proxy yet: answered empty
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 1; }));

    sentu->setTokenExchangeProxy([](const Json&, auto success, auto) {
        success({{"code", 0}, {"q36", "ex-36"}});
    });
    sentu->getSENTUWithBlock(f.recorder());
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 2; }));
    EXPECT_EQ(f.answers()[1], Answer("", "ex-36"));
    ASSERT_TRUE(f.drainUntil([&] { return f.readyNotifications().size() == 1; }));
    EXPECT_EQ(f.readyNotifications()[0],
              (qan::notify::UserInfo{{"sentu16", ""}, {"sentu36", "ex-36"}}));
}

TEST(SentuTokenExchangeLater, ALaterCallerJoinsTheRunningExchange) {
    SentuFixture f;
    std::mutex mutex;
    QANMacSentu::TokenExchangeSuccess pending;
    auto sentu = f.makeReadySentu();
    sentu->setTokenExchangeProxy([&](const Json&, auto success, auto) {
        std::lock_guard lock(mutex);
        pending = success;
    });
    sentu->getSENTUWithBlock(f.recorder());
    ASSERT_TRUE(f.drainUntil([&] {
        std::lock_guard lock(mutex);
        return static_cast<bool>(pending);
    }));
    sentu->getSENTUWithBlock(f.recorder());
    f.settle(*sentu);
    EXPECT_EQ(f.service->fetchesSoFar(), 1);

    std::lock_guard lock(mutex);
    pending({{"code", 0}, {"q16", "ex-16"}, {"q36", "ex-36"}});
    ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 2; }));
    EXPECT_EQ(f.answers(), std::vector<Answer>(2, Answer("ex-16", "ex-36")));
}

}  // namespace
