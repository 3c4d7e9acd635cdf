#include "qan/launchagent/launch_control.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qan/launchagent/property_list.h"
#include "qan/paths/paths.h"
#include "qan/process/pid_guard.h"
#include "qan/process/proc_query.h"
#include "qan/testsupport/test_root.h"

namespace qan::launchagent {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string domain() { return "gui/" + std::to_string(::getuid()); }
std::string target(const std::string& label) { return domain() + "/" + label; }

// Restores the tool settings a test changed.
class SettingsScope {
  public:
    explicit SettingsScope(const Settings& s) : saved_(settings()) { setSettings(s); }
    ~SettingsScope() { setSettings(saved_); }

  private:
    Settings saved_;
};

// Kills whatever runs under `name` at the end of the test.
class NamedProcessesGuard {
  public:
    explicit NamedProcessesGuard(std::string name) : name_(std::move(name)) {}
    ~NamedProcessesGuard() {
        for (pid_t pid : process::processesNamed(name_, ::getuid())) process::PidGuard{pid};
    }

  private:
    std::string name_;
};

std::filesystem::path writeRecord(const std::string& label, const std::vector<std::string>& program,
                                  const std::filesystem::path& stdoutFile) {
    std::string xml =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><string>" + label +
        "</string><key>ProgramArguments</key><array>";
    for (const auto& arg : program) xml += "<string>" + arg + "</string>";
    xml += "</array><key>StandardOutPath</key><string>" + stdoutFile.string() +
           "</string></dict></plist>";
    std::string error;
    auto record = PropertyList::fromXml(xml, &error);
    EXPECT_TRUE(record) << error;
    const auto path = paths::launchAgents() / (label + ".plist");
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(record->writeFileAtomically(path, &error)) << error;
    return path;
}

bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 250; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

TEST(LaunchControl, DirectModeStartsStopsAndReportsJobs) {
    testsupport::TestRoot root;
    SettingsScope noManager({.systemctl = (root.path() / "no-systemctl").string()});
    ASSERT_EQ(activeBackend(), Backend::Direct);

    const std::string name = "qd" + root.path().filename().string().substr(2);
    // A script runs under its own file name; it takes its sleep child along when stopped.
    const auto program = root.path() / name;
    std::ofstream(program) << "#!/bin/sh\ntrap 'kill $!; exit 0' TERM\necho up\nsleep 30 &\nwait\n";
    ::chmod(program.c_str(), 0755);
    NamedProcessesGuard cleanup(name);
    const auto log = root.path() / "job.log";
    const auto record = writeRecord("com.example." + name, {program.string()}, log);
    const std::string label = "com.example." + name;
    auto running = [&] { return process::processesNamed(name, ::getuid()).size(); };
    // The script forks its sleep child, which carries the script's name until it runs sleep:
    // a count is taken once it has settled.
    auto runningSettled = [&](size_t expected) {
        waitUntil([&] { return running() == expected; });
        return running();
    };

    EXPECT_EQ(launchctl("print", {target(label)}).exitStatus, 0);
    EXPECT_EQ(launchctl("print", {target("com.example.other")}).exitStatus, kExitNoSuchService);

    EXPECT_EQ(launchctl("kickstart", {target(label)}).exitStatus, 0);
    ASSERT_TRUE(waitUntil([&] { return readFile(log) == "up\n"; })) << readFile(log);
    EXPECT_EQ(launchctl("kickstart", {target(label)}).exitStatus, 0);
    EXPECT_EQ(runningSettled(1), 1u) << "a second kickstart must not start a second copy";

    EXPECT_EQ(launchctl("bootout", {target(label)}).exitStatus, 0);
    EXPECT_EQ(running(), 0u);

    EXPECT_EQ(launchctl("bootstrap", {domain(), record.string()}).exitStatus, 0);
    ASSERT_TRUE(waitUntil([&] { return readFile(log) == "up\nup\n"; })) << readFile(log);
    EXPECT_EQ(runningSettled(1), 1u);
}

TEST(LaunchControl, MalformedRequestsAreRefused) {
    testsupport::TestRoot root;
    SettingsScope noManager({.systemctl = (root.path() / "no-systemctl").string()});
    const std::string foreign = "gui/" + std::to_string(::getuid() + 1);
    struct Case {
        std::string subcommand;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"frobnicate", {target("x")}, kExitUsage},
        {"kickstart", {}, kExitUsage},
        {"kickstart", {domain()}, kExitUsage},
        {"kickstart", {foreign + "/x"}, kExitUsage},
        {"print", {target("a/b")}, kExitUsage},
        {"bootstrap", {foreign, "/x.plist"}, kExitUsage},
        {"bootstrap", {domain(), (root.path() / "missing.plist").string()}, kExitBootstrapFailed},
        {"enable", {target("com.example.none")}, kExitNoSuchService},
        {"bootout", {target("com.example.none")}, kExitNoSuchService},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subcommand + " " + (c.args.empty() ? "" : c.args[0]));
        auto r = launchctl(c.subcommand, c.args);
        EXPECT_TRUE(r.launched);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_FALSE(r.err.empty());
    }
}

// Puts a folder first on PATH for the scope of a test.
class PathScope {
  public:
    explicit PathScope(const std::filesystem::path& dir)
        : saved_(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "") {
        ::setenv("PATH", (dir.string() + ":" + saved_).c_str(), 1);
    }
    ~PathScope() { ::setenv("PATH", saved_.c_str(), 1); }

  private:
    std::string saved_;
};

// A systemctl that records its arguments, one call per line, and reports units as loaded.
std::filesystem::path writeFakeSystemctl(const std::filesystem::path& dir) {
    const auto path = dir / "systemctl";
    std::ofstream(path) << "#!/bin/sh\n"
                           "echo \"$*\" >> \""
                        << (dir / "calls").string()
                        << "\"\n"
                           "case \"$2\" in show) echo loaded;; esac\n"
                           "exit 0\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(LaunchControl, UserManagerGetsTheMatchingSystemctlCalls) {
    testsupport::TestRoot root;
    const auto bin = root.path() / "bin";
    std::filesystem::create_directories(bin);
    writeFakeSystemctl(bin);
    // Found first on PATH under its plain name, as in a real session.
    PathScope path(bin);
    SettingsScope defaults({});
    ASSERT_EQ(activeBackend(), Backend::SystemdUser);

    const std::string label = "com.example.svc";
    const auto record =
        writeRecord(label, {"/opt/my app/svc", "50%", "$HOME", "a\"b"}, root.path() / "out.log");
    struct Case {
        std::string subcommand;
        std::vector<std::string> args;
        std::string calls;
    } cases[] = {
        {"bootstrap", {domain(), record.string()}, "--user daemon-reload\n"},
        {"kickstart", {target(label)}, "--user start com.example.svc.service\n"},
        {"enable", {target(label)}, "--user enable com.example.svc.service\n"},
        {"print",
         {target(label)},
         "--user show --property=LoadState --value com.example.svc.service\n"},
        {"bootout",
         {target(label)},
         "--user stop com.example.svc.service\n--user disable com.example.svc.service\n"
         "--user daemon-reload\n"},
    };
    const auto unit = paths::configHome() / "systemd" / "user" / "com.example.svc.service";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subcommand);
        std::filesystem::remove(bin / "calls");
        auto r = launchctl(c.subcommand, c.args);
        EXPECT_TRUE(r.launched) << r.error;
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        // Each request first asks whether the user manager runs.
        EXPECT_EQ(readFile(bin / "calls"), "--user show-environment\n" + c.calls);
        if (c.subcommand == "bootstrap") {
            const std::string text = readFile(unit);
            EXPECT_NE(text.find("ExecStart=\"/opt/my app/svc\" \"50%%\" \"$$HOME\" \"a\\\"b\"\n"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("StandardOutput=append:" + (root.path() / "out.log").string()),
                      std::string::npos)
                << text;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(unit)) << "bootout removes the unit";
}

}  // namespace
}  // namespace qan::launchagent
