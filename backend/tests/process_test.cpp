// The stand-in as a process: its port line, the settings file it writes or keeps, where it
// listens, and how it refuses a start it cannot make.

#include <fstream>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_test.h"
#include "qan/fileio/file_io.h"
#include "qan/process/run.h"

namespace qan_backend::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

using ProcessTest = BackendTest;

nlohmann::json readJson(const std::filesystem::path& file) {
    std::string text, error;
    EXPECT_EQ(qan::fileio::readWholeFile(file, text, error), qan::fileio::ReadOutcome::Read)
        << error;
    return nlohmann::json::parse(text, nullptr, false);
}

// Whether /proc/net/tcp lists a listening socket on the port at 127.0.0.1 only.
bool listensOnLoopbackOnly(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    bool loopback = false, elsewhere = false;
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state != "0A" || !local.ends_with(wanted)) continue;  // 0A: listening
        (local.starts_with("0100007F") ? loopback : elsewhere) = true;
    }
    return loopback && !elsewhere;
}

TEST_F(ProcessTest, WritesTheSettingsThatPointTheProductAtItself) {
    const auto settings = readJson(backend_->settingsFile());
    EXPECT_EQ(settings.value("scheme", ""), "http");
    for (const char* key : {"host", "longLinkHost", "configHost"})
        EXPECT_EQ(settings.value(key, ""), backend_->hostPort()) << key;
    EXPECT_THAT(settings.value("authToken", ""), MatchesRegex("[0-9a-f]{64}"));
    const auto example = settings["apps"]["corvex_setup_example"];
    EXPECT_EQ(example.value("loderoAppId", ""), "qan-backend-example");
    EXPECT_THAT(example.value("loderoAppKey", ""), MatchesRegex("[0-9a-f]{32}"));
    struct stat info {};
    ASSERT_EQ(::stat(backend_->settingsFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(listensOnLoopbackOnly(backend_->port()));
    EXPECT_THAT(backend_->output(), Not(HasSubstr(backend_->authToken())));
}

TEST_F(ProcessTest, KeepsASettingsFileThatIsThere) {
    const auto file = root_.path() / "kept" / "backend.json";
    const std::string text =
        R"({"scheme": "http", "host": "127.0.0.1:1", "authToken": "kept-token"})";
    std::string error;
    ASSERT_TRUE(qan::fileio::writeFileAtomically(file, text, error)) << error;

    BackendProcess::Options options;
    options.settingsFile = file;
    BackendProcess second(options);

    ASSERT_TRUE(second.started()) << second.error();
    EXPECT_EQ(second.authToken(), "kept-token");
    std::string after;
    ASSERT_EQ(qan::fileio::readWholeFile(file, after, error), qan::fileio::ReadOutcome::Read);
    EXPECT_EQ(after, text);
    EXPECT_TRUE(waitUntil([&] {
        return second.output().find("names the host 127.0.0.1:1") != std::string::npos;
    })) << second.output();
}

TEST_F(ProcessTest, RefusesAStartItCannotMake) {
    const auto badData = root_.path() / "bad-data";
    std::filesystem::copy(QAN_BACKEND_DATA, badData, std::filesystem::copy_options::recursive);
    std::filesystem::remove(badData / "packages" / "com.velmora.sample.tidepool.apk");
    const auto openSettings = root_.path() / "open" / "backend.json";
    std::string error;
    ASSERT_TRUE(qan::fileio::writeFileAtomically(openSettings, "{}", error, {.mode = 0644}));
    const auto badScript = root_.path() / "script.json";
    std::ofstream(badScript) << R"({"scripts": [{"api": "x", "path": "/y"}]})";

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"unknown flag", {"--verbose"}, 2, "usage:"},
        {"port out of range", {"--port", "70000"}, 2, "--port takes"},
        {"missing value", {"--data"}, 2, "needs a value"},
        {"package missing", {"--data", badData.string()}, 1, "com.velmora.sample.tidepool.apk"},
        {"no data folder", {"--data", (root_.path() / "none").string()}, 1, "apps.json"},
        {"settings others may read", {"--settings", openSettings.string()}, 1, "refused"},
        {"malformed script", {"--script", badScript.string()}, 1, "exactly one of api and path"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {QAN_BACKEND_EXE, "--port", "0"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto result = qan::process::run(
            argv, {.out = qan::process::Output::Capture, .err = qan::process::Output::Capture});
        ASSERT_TRUE(result.launched) << result.error;
        EXPECT_EQ(result.exitStatus, c.status) << c.name << "\n" << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.says)) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
    }
}

TEST_F(ProcessTest, AScriptFileAtStartReplacesAnAnswer) {
    const auto file = root_.path() / "start-script.json";
    std::ofstream(file) << R"({"scripts": [{"path": "/appcast/app.json", "body": {"items": 1}}]})";

    BackendProcess::Options options;
    options.settingsFile = root_.path() / "scripted" / "backend.json";
    options.extraArguments = {"--script", file.string()};
    BackendProcess scripted(options);

    ASSERT_TRUE(scripted.started()) << scripted.error();
    EXPECT_EQ(scripted.request("GET", "/appcast/app.json").json(), nlohmann::json({{"items", 1}}));
    EXPECT_EQ(scripted.request("GET", "/appcast/other.json").json(),
              nlohmann::json({{"items", nlohmann::json::array()}}));
}

}  // namespace
}  // namespace qan_backend::testing
