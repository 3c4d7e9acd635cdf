#include "KestromBase/QANPromotionConfig.h"

#include <string>

#include <gtest/gtest.h>

#include "BaseTestFixture.h"
#include "KestromBase/QANConfigDefine.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/testsupport/stderr_capture.h"

namespace {

using kestrom::testing::PublicStoreTest;

class QANPromotionConfigTest : public PublicStoreTest {
  protected:
    QANMacTessel& store() { return QANMacTessel::publicTessel(); }
};

TEST_F(QANPromotionConfigTest, Defaults) {
    EXPECT_FALSE(QANPromotionConfig::isPromotionMode());
    EXPECT_FALSE(QANPromotionConfig::promotionPkgName());
    EXPECT_EQ(QANPromotionConfig::promotionAppName(), "鹅鸭杀");
    EXPECT_EQ(QANPromotionConfig::channel(), "2100200129");
    EXPECT_EQ(QANPromotionConfig::appDisplayName(), "VelmoraQandor");
}

TEST_F(QANPromotionConfigTest, StoredValues) {
    const struct {
        bool promotion;
        std::optional<std::string> appName;
        std::string displayName;
        std::string appNameRead;
    } cases[] = {
        {true, std::nullopt, "鹅鸭杀", "鹅鸭杀"},
        {true, "", "鹅鸭杀", "鹅鸭杀"},
        {true, "Party", "Party", "Party"},
        {false, "Party", "VelmoraQandor", "Party"},
    };
    for (const auto& c : cases) {
        store().setBool(c.promotion, std::string("is_promotion_mode"));
        if (c.appName) {
            store().setString(*c.appName, std::string("promotion_app_name"));
        } else {
            store().removeValueForKey(std::string("promotion_app_name"));
        }
        EXPECT_EQ(QANPromotionConfig::appDisplayName(), c.displayName);
        EXPECT_EQ(QANPromotionConfig::promotionAppName(), c.appNameRead);
    }
    store().setString("", std::string("channel"));
    EXPECT_EQ(QANPromotionConfig::channel(), "");
    store().setString("com.example.game", std::string("promotion_pkg_name"));
    EXPECT_EQ(QANPromotionConfig::promotionPkgName(), "com.example.game");
    store().setString("", std::string("promotion_pkg_name"));
    EXPECT_FALSE(QANPromotionConfig::promotionPkgName());
}

TEST_F(QANPromotionConfigTest, ConsoleReport) {
    store().setString("7", std::string("channel"));
    qan::testsupport::StderrCapture capture(path("stderr.txt"));
    QANPromotionConfig::logCurrentConfig();
    const std::string line =
        "[QANPromotionConfig] ════════════════════════════════════════════════\n";
    EXPECT_EQ(capture.Take(), line +
                                  "[QANPromotionConfig] 运行时配置（优先 Tessel > 编译时默认值）:\n"
                                  "[QANPromotionConfig]   isPromotionMode = NO\n"
                                  "[QANPromotionConfig]   promotionPkgName = (null)\n"
                                  "[QANPromotionConfig]   promotionAppName = 鹅鸭杀\n"
                                  "[QANPromotionConfig]   channel = 7\n"
                                  "[QANPromotionConfig]   appDisplayName = VelmoraQandor\n" +
                                  line);
}

TEST(QANConfigDefineTest, FixedListIsOneObject) {
    const auto& names = QANConfigDefine::screenRecordForbiddenPackageNames();
    for (const auto& name : names) EXPECT_FALSE(name.empty());
    EXPECT_EQ(&names, &QANConfigDefine::screenRecordForbiddenPackageNames());
}

}  // namespace
