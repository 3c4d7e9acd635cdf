#include "Piplet/ServerInstaller.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Piplet/PipletMonitor.h"
#include "Piplet/testing/MonitorReset.h"
#include "QANSocketClient/QANSocketEngine.h"
#include "QANSocketClient/testing/SharedEngineReset.h"
#include "log_capture.h"
#include "qan/dispatch/main_loop.h"
#include "qan/launchagent/launch_control.h"
#include "qan/launchagent/property_list.h"
#include "qan/paths/paths.h"
#include "qan/process/pid_guard.h"
#include "qan/process/proc_query.h"
#include "qan/testsupport/test_root.h"
#include "service_control.h"

namespace {

namespace fs = std::filesystem;
using piplet::service::ServiceSettings;
using qan::launchagent::PropertyList;

constexpr int64_t kInfo = 2, kWarn = 3, kError = 4;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeExecutable(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

// A private service: the stub under a name no other test uses, no user manager (the direct
// backend) unless a test installs a fake systemctl, and every process of that name stopped at
// the end.
class ServiceTest : public ::testing::Test {
  protected:
    ServiceTest() {
        name = "Sv" + root.path().filename().string().substr(2);
        piplet::service::setServiceSettings({.processName = name});
        qan::launchagent::setSettings({.systemctl = (root.path() / "no-systemctl").string()});
        fs::create_directories(root.path() / "app");
        exe = root.path() / "app" / name;
        fs::create_symlink(PIPLET_SERVICE_STUB, exe);
        PipletMonitor::sharedInstance().setupWithClientName(
            "test", [this](const std::string& type, const PipletMonitor::Params& p) {
                if (type == "ipc_start_with_new_task")
                    taskCodes.push_back(std::get<std::string>(p.at("error_code")));
            });
    }
    ~ServiceTest() override {
        piplet::testing::resetMonitor();
        piplet::testing::resetSharedEngine();
        ::unsetenv("PIPLET_STUB_NO_SOCKET");
        piplet::service::setServiceSettings({});
        qan::launchagent::setSettings({});
        for (pid_t pid : qan::process::processesNamed(name, ::getuid()))
            qan::process::PidGuard{pid};
    }

    std::vector<std::string> reportedTaskCodes() {
        qan::dispatch::mainLoop().runUntilIdle();
        return taskCodes;
    }
    std::vector<pid_t> running() const { return qan::process::processesNamed(name, ::getuid()); }
    fs::path logFolder() const { return qan::paths::logs("com.velmora.qanmac"); }
    fs::path installedPlist() const {
        return qan::paths::launchAgents() / "com.velmora.qanmac.servalo.plist";
    }
    fs::path writeTemplate(const std::string& md5) const {
        const auto path = root.path() / ("template-" + md5 + ".plist");
        PropertyList plist;
        plist.setString("Label", "com.velmora.qanmac.servalo");
        plist.setFirstString("ProgramArguments", "/placeholder");
        plist.setString("md5", md5);
        std::string error;
        EXPECT_TRUE(plist.writeFileAtomically(path, &error)) << error;
        return path;
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    std::string name;
    fs::path exe;
    std::vector<std::string> taskCodes;
};

TEST_F(ServiceTest, DirectStartReportsEachOutcome) {
    const auto notExecutable = root.path() / "app" / "plain";
    std::ofstream(notExecutable) << "x";
    struct Case {
        const char* what;
        fs::path path;
        bool noSocket;
        bool result;
        std::string code;
        int64_t level;
        std::string line;
    } cases[] = {
        {"missing", root.path() / "app" / "nothing", false, false, "-1", kError,
         "Service executable not found: "},
        {"not executable", notExecutable, false, false, "-2", kError,
         "Service executable is not executable: "},
        {"runs without its socket", exe, true, false, "0", kError,
         "Service launched via NSTask but socket path is not ready: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        taskCodes.clear();
        if (c.noSocket) ::setenv("PIPLET_STUB_NO_SOCKET", "1", 1);
        EXPECT_EQ(startServerWithTask(c.path.string()), c.result);
        EXPECT_EQ(reportedTaskCodes(), std::vector<std::string>{c.code});
        EXPECT_TRUE(logs.contains(c.level, c.line)) << logs.text();
        ::unsetenv("PIPLET_STUB_NO_SOCKET");
    }
}

TEST_F(ServiceTest, DirectStartReplacesAServiceThatLostItsSocket) {
    ::setenv("PIPLET_STUB_NO_SOCKET", "1", 1);
    EXPECT_FALSE(startServerWithTask(exe.string()));
    const auto stale = running();
    ASSERT_EQ(stale.size(), 1u);
    ::unsetenv("PIPLET_STUB_NO_SOCKET");
    EXPECT_EQ(reportedTaskCodes(), std::vector<std::string>{"0"});
    taskCodes.clear();

    EXPECT_TRUE(startServerWithTask(exe.string())) << logs.text();
    EXPECT_TRUE(logs.contains(kWarn, "Service already running but socket is stale"));
    const auto fresh = running();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_NE(fresh, stale);
    EXPECT_EQ(reportedTaskCodes(), std::vector<std::string>{"0"});
    EXPECT_EQ(readFile(logFolder() / "servalo.log"), "listening\n");

    // Running with its socket: nothing new is started.
    logs.reset();
    EXPECT_TRUE(startServerWithTask(exe.string()));
    EXPECT_TRUE(
        logs.contains(kInfo, "Service already running with healthy socket, skip NSTask launch"));
    EXPECT_EQ(running(), fresh);
}

TEST_F(ServiceTest, InstallWritesTheRecordAndUpgradesOnlyOnChange) {
    fs::create_directories(qan::paths::launchAgents());
    ASSERT_TRUE(isLaunchAgentsWritable());

    // First install: no old record, so no bootout, but processes of the name are killed.
    ASSERT_TRUE(installServer(writeTemplate("v1").string(), exe.string())) << logs.text();
    EXPECT_FALSE(logs.contains(kInfo, "Booting out old service"));
    EXPECT_TRUE(logs.contains(kInfo, "pkill " + name + " exit code: 1"));
    EXPECT_TRUE(logs.contains(kInfo, "Service verified running with socket path"));
    std::string error;
    auto record = PropertyList::readFile(installedPlist(), &error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->stringArray("ProgramArguments"), std::vector<std::string>{exe.string()});
    EXPECT_EQ(record->string("StandardOutPath"), (logFolder() / "servalo.log").string());
    EXPECT_EQ(record->string("StandardErrorPath"), (logFolder() / "servalo.err").string());
    EXPECT_EQ(record->string("md5"), "v1");
    struct stat st {};
    ASSERT_EQ(::stat(installedPlist().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    const auto first = running();
    ASSERT_EQ(first.size(), 1u);

    // Same executable and md5: straight to the running service.
    logs.reset();
    EXPECT_TRUE(installServer(writeTemplate("v1").string(), exe.string()));
    EXPECT_TRUE(logs.contains(kInfo, "Server version unchanged, ensuring service is running"));
    EXPECT_TRUE(logs.contains(kInfo, "Service already running with healthy socket, skip start"));
    EXPECT_FALSE(logs.contains(kInfo, "pkill"));
    EXPECT_EQ(running(), first);

    // A new md5: the old job is booted out and a new process serves.
    logs.reset();
    EXPECT_TRUE(installServer(writeTemplate("v2").string(), exe.string())) << logs.text();
    EXPECT_TRUE(logs.contains(kInfo, "Server version changed, upgrading..."));
    EXPECT_TRUE(logs.contains(kInfo, "Booting out old service: gui/" + std::to_string(::getuid()) +
                                         "/com.velmora.qanmac.servalo"));
    EXPECT_TRUE(logs.contains(kInfo, "Install Server Success"));
    EXPECT_TRUE(logs.contains(kInfo, "enable success: "));
    ASSERT_EQ(running().size(), 1u);
    EXPECT_NE(running(), first);
}

TEST_F(ServiceTest, StartRepairsAServiceRunningWithoutItsSocket) {
    fs::create_directories(qan::paths::launchAgents());
    ::setenv("PIPLET_STUB_NO_SOCKET", "1", 1);
    EXPECT_FALSE(installServer(writeTemplate("v1").string(), exe.string()));
    EXPECT_TRUE(logs.contains(kError, "Service verification failed"));
    ASSERT_EQ(running().size(), 1u);
    ::unsetenv("PIPLET_STUB_NO_SOCKET");

    logs.reset();
    EXPECT_TRUE(startServer()) << logs.text();
    EXPECT_TRUE(logs.contains(kWarn, "Service process is running but socket path is missing"));
    EXPECT_TRUE(logs.contains(kInfo, "bootout success during stale-service recovery"));
    EXPECT_TRUE(logs.contains(kInfo, "Service loaded but not running, kickstarting..."));
    EXPECT_TRUE(logs.contains(kInfo, "Service verified running with socket path"));
}

TEST_F(ServiceTest, StartNeedsALabelledRecord) {
    fs::create_directories(qan::paths::launchAgents());
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"no record", ""},
        {"no Label", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
        {"not a plist", "garbage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(installedPlist());
        if (!c.content.empty()) std::ofstream(installedPlist()) << c.content;
        logs.reset();
        EXPECT_FALSE(startServer());
        EXPECT_TRUE(logs.contains(kWarn, "No Label in plist, cannot manage service"));
    }
}

TEST_F(ServiceTest, FailedBootstrapWaitsForTheServiceManagerToLoadTheJob) {
    // A user manager whose daemon-reload fails but which reports the unit loaded from its
    // fourth query on: the third poll (300 ms) sees it.
    const auto bin = root.path() / "bin";
    fs::create_directories(bin);
    const auto calls = bin / "calls";
    writeExecutable(bin / "systemctl", "#!/bin/sh\necho \"$*\" >> '" + calls.string() +
                                           "'\n"
                                           "case \"$2\" in\n"
                                           "  daemon-reload) exit 1;;\n"
                                           "  show) n=$(grep -c ' show ' '" +
                                           calls.string() +
                                           "');"
                                           " [ \"$n\" -ge 4 ] && echo loaded || echo not-found;;\n"
                                           "esac\nexit 0\n");
    qan::launchagent::setSettings({.systemctl = (bin / "systemctl").string()});
    fs::create_directories(qan::paths::launchAgents());
    PropertyList record;
    record.setString("Label", "com.velmora.qanmac.servalo");
    record.setFirstString("ProgramArguments", exe.string());
    std::string error;
    ASSERT_TRUE(record.writeFileAtomically(installedPlist(), &error)) << error;

    // The fake starts nothing, so verification fails; the recovery path is what is checked.
    EXPECT_FALSE(startServer());
    EXPECT_TRUE(logs.contains(kInfo, "Service not loaded, bootstrapping..."));
    EXPECT_TRUE(logs.contains(kWarn, "bootstrap failed, polling for launchd auto-recovery..."));
    EXPECT_TRUE(logs.contains(kInfo, "Service auto-loaded by launchd after 300ms, kickstarting..."))
        << logs.text();
    EXPECT_NE(readFile(calls).find("--user start com.velmora.qanmac.servalo.service"),
              std::string::npos);
}

TEST_F(ServiceTest, LaunchctlFailuresAreLoggedWithTheToolsOwnWords) {
    const auto bin = root.path() / "bin";
    fs::create_directories(bin);
    // Succeeds for the manager probe; otherwise exits with $FAKE_STATUS and prints $FAKE_ERR.
    writeExecutable(bin / "systemctl",
                    "#!/bin/sh\n[ \"$2\" = show-environment ] && exit 0\n"
                    "printf \"$FAKE_ERR\" >&2\nexit \"$FAKE_STATUS\"\n");
    qan::launchagent::setSettings({.systemctl = (bin / "systemctl").string()});
    const std::string target = piplet::service::serviceTarget("com.velmora.qanmac.servalo");
    struct Case {
        const char* status;
        const char* err;
        bool result;
        std::string line;
    } cases[] = {
        {"0", "", true, ""},
        {"3", "unit failed\\n", false,
         "launchctl kickstart exited with code 3, stderr: unit failed"},
        {"1", "bad \\377 byte", false,
         "launchctl kickstart exited with code 1, stderr: bad ? byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ::setenv("FAKE_STATUS", c.status, 1);
        ::setenv("FAKE_ERR", c.err, 1);
        logs.reset();
        EXPECT_EQ(piplet::service::runLaunchctl("kickstart", {target}), c.result);
        if (!c.line.empty()) {
            EXPECT_TRUE(logs.contains(kError, c.line)) << logs.text();
        }
    }
    ::unsetenv("FAKE_STATUS");
    ::unsetenv("FAKE_ERR");
}

TEST_F(ServiceTest, LaunchAgentsFolderStates) {
    const auto folder = qan::paths::launchAgents();
    struct Case {
        const char* what;
        bool makeFolder;
        bool makeFile;
        bool writable;
        int64_t level;
        std::string line;
    } cases[] = {
        {"missing", false, false, false, kWarn, "cannot create LaunchAgents"},
        {"a file", false, true, false, kError, "LaunchAgents path exists but is not a directory"},
        {"a folder", true, false, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder.parent_path());
        if (c.makeFolder) fs::create_directories(folder);
        if (c.makeFile) std::ofstream(folder) << "x";
        logs.reset();
        EXPECT_EQ(isLaunchAgentsWritable(), c.writable);
        if (!c.line.empty()) {
            EXPECT_TRUE(logs.contains(c.level, c.line)) << logs.text();
        }
    }
}

TEST_F(ServiceTest, DefaultServerPathOnlyWhenInstalled) {
    EXPECT_EQ(getDefaultServerPath(), "");
    EXPECT_TRUE(logs.contains(kWarn, "默认路径不存在: "));
    const auto helper = qan::paths::applicationSupport("com.velmora.qanmac") / "helper";
    fs::create_directories(helper);
    std::ofstream(helper / "Servalo") << "";
    EXPECT_EQ(getDefaultServerPath(), (helper / "Servalo").string());
}

TEST_F(ServiceTest, EngineStartRefusesParentStepsAndFallsBackToDirectStart) {
    QANSocketEngine engine(piplet::service::serviceSocketPath());
    for (const std::string bad : {"", "/opt/../bin/sh", "/opt/a..b/Servalo"}) {
        SCOPED_TRACE(bad);
        logs.reset();
        engine.startServer(writeTemplate("v1").string(), bad);
        EXPECT_TRUE(logs.contains(kError, "无效的服务器路径"));
        EXPECT_EQ(engine.serverPath(), "");
    }
    EXPECT_TRUE(running().empty());

    // No LaunchAgents folder: started directly, and later restarts go the same way.
    logs.reset();
    engine.startServer(writeTemplate("v1").string(), exe.string());
    EXPECT_TRUE(logs.contains(kWarn, "LaunchAgents 目录不可写，直接使用 NSTask 方式启动"));
    EXPECT_TRUE(engine.useTaskFallback());
    EXPECT_EQ(engine.serverPath(), exe.string());
    EXPECT_EQ(running().size(), 1u);
    EXPECT_FALSE(fs::exists(installedPlist()));
}

}  // namespace
