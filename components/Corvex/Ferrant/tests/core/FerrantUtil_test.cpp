#include "Ferrant/core/FerrantUtil.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/lifecycle/process_identity.h"

namespace {

using namespace ferrant;

TEST(FerrantUtil, Md5HexDigestStopsAtTheFirstZero) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {std::string("abc\0def", 7), "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(FerrantUtil::md5HexDigest(text), digest);
    }
}

TEST(FerrantUtil, IsEmpty) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, true}, {"", true}, {" \n\t\r ", true}, {" x ", false}, {"中", false}};
    for (const auto& [text, empty] : cases) {
        EXPECT_EQ(FerrantUtil::isEmpty(text), empty) << text.value_or("(none)");
    }
}

class FerrantUtilEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
        ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set({}));
    }

    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(FerrantUtilEnvironment, LanguageIsTheFirstVariableThatNamesOne) {
    EXPECT_FALSE(FerrantUtil::language());
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_FALSE(FerrantUtil::language());
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    EXPECT_EQ(FerrantUtil::language(), "de-DE");
    setenv("LC_ALL", "fr_FR@euro", 1);
    EXPECT_EQ(FerrantUtil::language(), "fr-FR");
    setenv("LANGUAGE", "zh_CN:en", 1);
    EXPECT_EQ(FerrantUtil::language(), "zh-CN");
}

TEST_F(FerrantUtilEnvironment, BundleIdentityComesFromTheProcessIdentity) {
    ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set({}));
    EXPECT_EQ(FerrantUtil::bundleIdentifier(), "Unknown");
    EXPECT_FALSE(FerrantUtil::appVersionString());
    qan::lifecycle::ProcessIdentity identity;
    identity.bundleIdentifier = "com.example.app";
    identity.shortVersion = "2.1";
    ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
    EXPECT_EQ(FerrantUtil::bundleIdentifier(), "com.example.app");
    EXPECT_EQ(FerrantUtil::appVersionString(), "2.1");
    EXPECT_EQ(FerrantUtil::sdkVersion(), "1.3.7");
}

}  // namespace
