// The run script's writer of backend.json (scripts/write-backend-settings.sh), read back by
// the product's reader.

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "BackendSettings/BackendSettings.h"
#include "qan/process/run.h"
#include "qan/testsupport/test_root.h"

namespace {

namespace fs = std::filesystem;
using corvex::backend::ReadStatus;

constexpr const char* kScript = QAN_WRITE_BACKEND_SETTINGS;
constexpr const char* kKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

qan::process::RunResult write(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {kScript};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return qan::process::run(
        argv, {.out = qan::process::Output::Capture, .err = qan::process::Output::Capture});
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WriteBackendSettings, WritesAPrivateFileTheReaderLoads) {
    qan::testsupport::TestRoot root;
    const fs::path file = root.path() / "config" / "qandor" / "backend.json";
    const auto result = write({file.string(), "41234", kKey});
    ASSERT_TRUE(result.launched) << result.error;
    ASSERT_EQ(0, result.exitStatus) << result.out << result.err;

    struct stat info {};
    ASSERT_EQ(0, ::stat(file.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    const auto read = corvex::backend::readBackendSettings(file);
    ASSERT_EQ(ReadStatus::Loaded, read.status) << read.problem;
    EXPECT_EQ("http", read.settings.scheme);
    for (const auto* host :
         {&read.settings.host, &read.settings.longLinkHost, &read.settings.configHost}) {
        EXPECT_EQ("127.0.0.1:41234", *host);
    }
    EXPECT_EQ(kKey, read.settings.updatePublicKey);
    EXPECT_TRUE(std::regex_match(read.settings.authToken, std::regex("[0-9a-f]{64}")))
        << "a fresh random token";
    EXPECT_EQ(std::string::npos, result.out.find(read.settings.authToken));

    // Another file gets another token; an existing file is never replaced.
    const fs::path other = root.path() / "other.json";
    ASSERT_EQ(0, write({other.string(), "41234"}).exitStatus);
    const auto second = corvex::backend::readBackendSettings(other);
    ASSERT_EQ(ReadStatus::Loaded, second.status) << second.problem;
    EXPECT_NE(read.settings.authToken, second.settings.authToken);
    EXPECT_TRUE(second.settings.updatePublicKey.empty());

    const std::string before = readAll(file);
    const auto again = write({file.string(), "5000"});
    EXPECT_EQ(0, again.exitStatus);
    EXPECT_NE(std::string::npos, again.out.find("left as it is"));
    EXPECT_EQ(before, readAll(file));
}

TEST(WriteBackendSettings, RefusesBadArgumentsAndWritesNothing) {
    qan::testsupport::TestRoot root;
    const fs::path file = root.path() / "backend.json";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {file.string()},
        {file.string(), "0"},
        {file.string(), "70000"},
        {file.string(), "port"},
        {file.string(), "4100", "not-a-key"},
        {file.string(), "4100", kKey, "extra"},
    };
    for (const auto& arguments : cases) {
        const auto result = write(arguments);
        ASSERT_TRUE(result.launched) << result.error;
        EXPECT_EQ(2, result.exitStatus) << ::testing::PrintToString(arguments);
        EXPECT_FALSE(fs::exists(file)) << ::testing::PrintToString(arguments);
    }
    for (const auto& entry : fs::directory_iterator(root.path())) {
        EXPECT_NE(0u, entry.path().filename().string().rfind("backend.json", 0))
            << "left behind: " << entry.path();
    }
}

}  // namespace
