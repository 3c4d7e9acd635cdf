#include "tarn/comm/relogger_category.h"

#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tarn::comm::ReloggerCategory;

struct Written {
    bool has_info;
    TLogLevel level;
    int64_t pid;
    std::string text;
};

class Category : public ::testing::Test {
  protected:
    Category()
        : category_(ReloggerCategory::NewInstance(
              0x1234, [this](const ReLoggerInfo_t* info, const char* log) {
                  written_.push_back({info != nullptr, info ? info->level : kLevelNone,
                                      info ? info->pid : 0, log});
              })) {}
    ~Category() override { ReloggerCategory::__Release(category_); }

    ReloggerCategory* category_;
    std::vector<Written> written_;
};

TEST_F(Category, StartsDisabledAndComparesSigned) {
    EXPECT_EQ(category_->GetAppender(), 0x1234u);
    EXPECT_EQ(category_->GetLevel(), kLevelNone);
    struct Case {
        TLogLevel level;
        TLogLevel asked;
        bool enabled;
    };
    const Case cases[] = {
        {kLevelNone, kLevelFatal, false},
        {kLevelInfo, kLevelWarn, true},
        {kLevelInfo, kLevelDebug, false},
        {kLevelVerbose, -1, false},
        {-1, -1, true},
        {-2, -1, true},
    };
    for (const Case& c : cases) {
        category_->SetLevel(c.level);
        EXPECT_EQ(category_->IsEnabledFor(c.asked), c.enabled)
            << "level " << c.level << " asked " << c.asked;
    }
}

TEST_F(Category, WriteGoesToItsOwnFunctionWhateverTheLevel) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelDebug;
    category_->Write(&info, "a");
    category_->Write(&info, nullptr);
    category_->Write(nullptr, nullptr);
    category_->Print(&info, "%d-%s", 3, "b");
    category_->Print(&info, nullptr);

    ASSERT_EQ(written_.size(), 5u);
    EXPECT_EQ(written_[0].text, "a");
    EXPECT_EQ(written_[0].level, kLevelDebug);
    EXPECT_EQ(written_[0].pid, getpid());
    EXPECT_EQ(written_[1].text, "NULL == _log");
    EXPECT_EQ(written_[1].level, kLevelFatal);
    EXPECT_FALSE(written_[2].has_info);
    EXPECT_EQ(written_[2].text, "NULL == _log");
    EXPECT_EQ(written_[3].text, "3-b");
    EXPECT_EQ(written_[4].text, "NULL == _format");
    EXPECT_EQ(written_[4].level, kLevelFatal);
}

TEST(CategoryRelease, WithoutWriteFunctionOrCategoryNothingHappens) {
    ReloggerCategory* category = ReloggerCategory::NewInstance(0, nullptr);
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    category->Write(&info, "dropped");
    ReloggerCategory::__Release(category);
    ReloggerCategory::__Release(nullptr);
    ReloggerCategory::DelayRelease(nullptr);
}

}  // namespace
