#include "QANMacSentu/QANMacSentuC.h"

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacSentu/testing/SentuReset.h"
#include "QANMacTessel/QANMacTessel.h"
#include "QANMacTessel/testing/StoresReset.h"
#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/test_root.h"

namespace {

struct AsyncAnswer {
    std::string q16;
    std::string q36;
    std::thread::id thread;
    int calls = 0;
};

void recordAnswer(const char* q16, const char* q36, void* userData) {
    auto* answer = static_cast<AsyncAnswer*>(userData);
    answer->q16 = q16;
    answer->q36 = q36;
    answer->thread = std::this_thread::get_id();
    ++answer->calls;
}

class QANMacSentuC : public ::testing::Test {
  protected:
    void TearDown() override {
        qanmac_sentu::testing::resetSentu();
        qanmac_tessel::testing::resetStores();
    }

    qan::testsupport::TestRoot root_;
};

// The C entries drive the process-wide facade, so the whole story runs in one test.
TEST_F(QANMacSentuC, EntriesDriveTheSharedFacade) {
    QANMacTessel::setupIsRelease(true, std::string(), std::string());

    // Before set-up: empty texts, and the callback still answered (with empty texts).
    EXPECT_STREQ(QANMacSentuC_GetSentu36(), "");
    AsyncAnswer early;
    QANMacSentuC_GetSENTUAsync(recordAnswer, &early);
    QANMacSentuC_GetSENTUAsync(nullptr, &early);

    QANMacSentuC_Setup("app-key", true);
    QANMacSentuC_PreWarm();
    QANMacSentuC_Fetch();
    const std::string q16 = QANMacSentuC_GetSentu();
    const char* q36Text = QANMacSentuC_GetSentu36();
    const std::string q36 = q36Text;
    EXPECT_TRUE(std::regex_match(q16, std::regex("[0-9a-f]{16}"))) << q16;
    EXPECT_TRUE(std::regex_match(
        q36, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << q36;
    EXPECT_EQ(QANMacTessel::publicTessel().getStringForKey("qan_sentu36"), q36);

    // A text stays valid until the same entry is called again on the same thread.
    std::thread([] { QANMacSentuC_GetSentu36(); }).join();
    EXPECT_EQ(std::string(q36Text), q36);

    AsyncAnswer later;
    QANMacSentuC_GetSENTUAsync(recordAnswer, &later);
    for (int i = 0; i < 2000 && later.calls == 0; ++i) {
        qan::dispatch::mainLoop().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(early.calls, 1);
    EXPECT_EQ(early.q36, "");
    EXPECT_EQ(later.calls, 1);
    EXPECT_EQ(later.q16, q16);
    EXPECT_EQ(later.q36, q36);
    EXPECT_EQ(later.thread, std::this_thread::get_id());

    EXPECT_STREQ(QANMacSentuC_GetUSKey(nullptr, "info"), "");
    const std::string key = QANMacSentuC_GetUSKey("store", nullptr);
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{64}"))) << key;
    EXPECT_EQ(QANMacSentuC_GetUSKey("store", ""), key);
    EXPECT_NE(QANMacSentuC_GetUSKey("other", ""), key);
    EXPECT_NE(QANMacSentuC_GetUSKey("store", "info"), key);
}

}  // namespace
