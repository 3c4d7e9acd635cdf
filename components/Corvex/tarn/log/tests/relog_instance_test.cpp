#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/log/testing/block_reader.h"
#include "qan/testsupport/test_root.h"
#include "tarn/comm/relogger.h"
#include "tarn/comm/relogger_category.h"
#include "tarn/log/appender.h"
#include "tarn/log/relog.h"
#include "tarn/log/relogger_appender.h"

namespace tarn::log {
namespace {

namespace fs = std::filesystem;
using testing::DecodeDir;

ReLogConfig MakeConfig(const fs::path& root, const char* prefix) {
    ReLogConfig config;
    config.mode = kAppenderSync;
    config.log_dir = (root / prefix).string();
    config.name_prefix = prefix;
    return config;
}

ReloggerAppender* AppenderOf(uintptr_t handle) {
    auto* category = reinterpret_cast<tarn::comm::ReloggerCategory*>(handle);
    return reinterpret_cast<ReloggerAppender*>(category->GetAppender());
}

void WriteTo(uintptr_t handle, const char* text) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelWarn;
    relog::ReloggerWrite(handle, &info, text);
}

TEST(NamedInstances, OnePerPrefixFirstLevelStays) {
    qan::testsupport::TestRoot root;
    ReLogConfig config = MakeConfig(root.path(), "diag");
    uintptr_t first = relog::NewReloggerInstance(config, kLevelInfo);
    ASSERT_NE(0u, first);
    EXPECT_EQ(first, relog::NewReloggerInstance(config, kLevelError));
    EXPECT_EQ(first, relog::GetReloggerInstance("diag"));
    EXPECT_EQ(kLevelInfo, relog::GetLevel(first));
    EXPECT_TRUE(relog::IsEnabledFor(first, kLevelWarn));
    EXPECT_FALSE(relog::IsEnabledFor(first, kLevelDebug));

    relog::SetMaxAliveTime(first, 3600);
    relog::SetMaxAliveFileSize(first, -1);
    EXPECT_EQ(864000, AppenderOf(first)->GetMaxAliveDuration());
    EXPECT_EQ(0u, AppenderOf(first)->GetMaxAliveFileSize());

    WriteTo(first, "through the instance");
    relog::Flush(first, true);
    EXPECT_NE(std::string::npos, DecodeDir(config.log_dir).find("through the instance"));

    relog::ReleaseReloggerInstance("diag");
    EXPECT_EQ(0u, relog::GetReloggerInstance("diag"));
    relog::ReleaseReloggerInstance("diag");
    relog::ReleaseReloggerInstance(nullptr);
}

TEST(NamedInstances, IncompleteConfigMakesNoInstance) {
    qan::testsupport::TestRoot root;
    ReLogConfig no_prefix = MakeConfig(root.path(), "x");
    no_prefix.name_prefix.clear();
    ReLogConfig no_dir = MakeConfig(root.path(), "y");
    no_dir.log_dir.clear();
    EXPECT_EQ(0u, relog::NewReloggerInstance(no_prefix, kLevelInfo));
    EXPECT_EQ(0u, relog::NewReloggerInstance(no_dir, kLevelInfo));
    EXPECT_EQ(0u, relog::GetReloggerInstance(nullptr));
    EXPECT_FALSE(fs::exists(root.path() / "x"));
}

TEST(DefaultAppender, HandleZeroWritesThroughTheGlobalFrontEnd) {
    qan::testsupport::TestRoot root;
    ReLogConfig config = MakeConfig(root.path(), "main");
    WriteTo(0, "before open");  // nowhere to go

    char path[256];
    EXPECT_FALSE(appender_get_current_log_path(path, sizeof(path)));
    EXPECT_STREQ("", relogger_dump("abc", 3));

    appender_set_console_log(true);
    appender_open(config);
    ::testing::internal::CaptureStderr();
    WriteTo(0, "echoed record");
    std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, console.find("echoed record"));
    appender_set_console_log(false);

    ReLogConfig second = MakeConfig(root.path(), "second");
    appender_open(second);
    EXPECT_FALSE(fs::exists(second.log_dir));

    ASSERT_TRUE(appender_get_current_log_path(path, sizeof(path)));
    EXPECT_EQ(config.log_dir, path);
    std::vector<std::string> names;
    EXPECT_TRUE(appender_make_logfile_name(0, "main", names));

    relog::SetLevel(0, kLevelInfo);
    EXPECT_EQ(kLevelInfo, relog::GetLevel(0));
    EXPECT_TRUE(relog::IsEnabledFor(0, kLevelWarn));
    appender_close();
    WriteTo(0, "after close");
    EXPECT_FALSE(appender_get_current_log_path(path, sizeof(path)));

    std::string text = DecodeDir(config.log_dir);
    EXPECT_EQ(std::string::npos, text.find("before open"));
    EXPECT_EQ(std::string::npos, text.find("after close"));
    size_t echoed = text.find("echoed record");
    size_t tip = text.find("appender has already been opened. _dir:" + second.log_dir +
                           " _nameprefix:second");
    EXPECT_NE(std::string::npos, echoed);
    EXPECT_NE(std::string::npos, tip);
    EXPECT_LT(echoed, tip);

    // After a close a new default appender may open.
    appender_open(second);
    WriteTo(0, "second appender");
    appender_close();
    EXPECT_NE(std::string::npos, DecodeDir(second.log_dir).find("second appender"));
}

}  // namespace
}  // namespace tarn::log
