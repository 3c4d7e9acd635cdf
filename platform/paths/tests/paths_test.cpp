#include "qan/paths/paths.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace {
namespace fs = std::filesystem;
namespace paths = qan::paths;
using qan::testsupport::TestRoot;

// Environment changes made after TestRoot are undone by TestRoot's destructor.
void setEnv(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

struct EnvCase {
    const char* what;
    const char* variable;
    std::optional<std::string> value;  // "@" stands for the test root
    std::function<fs::path()> call;
    std::string expected;  // "~" stands for HOME, "@" for the test root
};

fs::path expand(const std::string& pattern, const fs::path& root) {
    if (pattern.rfind("~", 0) == 0)
        return fs::path(std::getenv("HOME")).string() + pattern.substr(1);
    if (pattern.rfind("@", 0) == 0) return root.string() + pattern.substr(1);
    return pattern;
}

TEST(Paths, FolderTableFollowsEnvironment) {
    const std::vector<EnvCase> cases = {
        {"data set", "XDG_DATA_HOME", "@/d", [] { return paths::applicationSupport("com.x"); },
         "@/d/com.x"},
        {"data unset", "XDG_DATA_HOME", std::nullopt,
         [] { return paths::applicationSupport("com.x"); }, "~/.local/share/com.x"},
        {"data empty", "XDG_DATA_HOME", "", [] { return paths::trash(); }, "~/.local/share/Trash"},
        {"data relative", "XDG_DATA_HOME", "rel/data", [] { return paths::library(); },
         "~/.local/share/qandor/Library"},
        {"cache set", "XDG_CACHE_HOME", "@/c", [] { return paths::caches("com.x"); }, "@/c/com.x"},
        {"cache unset", "XDG_CACHE_HOME", std::nullopt, [] { return paths::caches("com.x"); },
         "~/.cache/com.x"},
        {"state set", "XDG_STATE_HOME", "@/s", [] { return paths::logs("Storvane"); },
         "@/s/qandor/Logs/Storvane"},
        {"state unset", "XDG_STATE_HOME", std::nullopt, [] { return paths::logs("Storvane"); },
         "~/.local/state/qandor/Logs/Storvane"},
        {"config set", "XDG_CONFIG_HOME", "@/cf", [] { return paths::preferences(); },
         "@/cf/qandor/defaults"},
        {"config unset", "XDG_CONFIG_HOME", std::nullopt, [] { return paths::launchAgents(); },
         "~/.config/qandor/LaunchAgents"},
        {"backend settings", "XDG_CONFIG_HOME", "@/cf", [] { return paths::backendSettings(); },
         "@/cf/qandor/backend.json"},
        {"autostart", "XDG_CONFIG_HOME", "@/cf", [] { return paths::autostart("com.x"); },
         "@/cf/autostart/com.x.desktop"},
        {"apps override", "QAN_APPLICATIONS_DIR", "@/Apps", [] { return paths::applications(); },
         "@/Apps"},
        {"apps default", "QAN_APPLICATIONS_DIR", std::nullopt, [] { return paths::applications(); },
         "~/.local/share/qandor/Applications"},
        {"shared override", "QAN_SHARED_DIR", "@/Sh", [] { return paths::shared(); }, "@/Sh"},
        {"shared default", "QAN_SHARED_DIR", "", [] { return paths::shared(); },
         "~/.local/state/qandor/Shared"},
        {"desktop entries", "XDG_DATA_HOME", std::nullopt, [] { return paths::desktopEntries(); },
         "~/.local/share/applications"},
        {"icons", "XDG_DATA_HOME", "@/d", [] { return paths::icons(128); },
         "@/d/icons/hicolor/128x128/apps"},
        {"group", "XDG_DATA_HOME", std::nullopt, [] { return paths::groupContainer("G.com.x"); },
         "~/.local/share/qandor/group/G.com.x"},
        {"tmp set", "TMPDIR", "@/t", [] { return paths::tmp(); }, "@/t"},
        {"tmp unset", "TMPDIR", std::nullopt, [] { return paths::tmp(); }, "/tmp"},
        {"tmp relative", "TMPDIR", "t", [] { return paths::tmp(); }, "/tmp"},
        {"home set", "HOME", "@/h", [] { return paths::home(); }, "@/h"},
    };
    for (const auto& c : cases) {
        TestRoot root;
        for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                "XDG_STATE_HOME", "QAN_APPLICATIONS_DIR", "QAN_SHARED_DIR"})
            ::unsetenv(xdg);
        std::optional<std::string> value = c.value;
        if (value && value->rfind("@", 0) == 0) value = expand(*value, root.path()).string();
        setEnv(c.variable, value);
        EXPECT_EQ(c.call(), expand(c.expected, root.path())) << c.what;
    }
}

TEST(Paths, HomeFallsBackToPasswordDatabaseWhenUnusable) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative"}}) {
        TestRoot root;
        setEnv("HOME", value);
        ::unsetenv("XDG_CACHE_HOME");
        const fs::path home = paths::home();
        EXPECT_TRUE(home.is_absolute()) << home;
        EXPECT_EQ(paths::cacheHome(), home / ".cache");
    }
}

struct UserDirCase {
    const char* what;
    const char* file;  // null: no user-dirs.dirs
    paths::UserDir which;
    std::string expected;  // "~" stands for HOME
};

TEST(Paths, UserDirsReadFromConfigWithFallback) {
    const std::vector<UserDirCase> cases = {
        {"no file", nullptr, paths::UserDir::Downloads, "~/Downloads"},
        {"no file movies", nullptr, paths::UserDir::Movies, "~/Movies"},
        {"home relative", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", paths::UserDir::Downloads,
         "~/Telechargements"},
        {"absolute", "# comment\nXDG_PICTURES_DIR=\"/srv/pics\"\n", paths::UserDir::Pictures,
         "/srv/pics"},
        {"videos key for movies", "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", paths::UserDir::Movies,
         "~/Videos"},
        {"other key only", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", paths::UserDir::Documents,
         "~/Documents"},
        {"relative ignored", "XDG_DESKTOP_DIR=\"Bureau\"\n", paths::UserDir::Desktop, "~/Desktop"},
        {"unquoted ignored", "XDG_DESKTOP_DIR=$HOME/Bureau\n", paths::UserDir::Desktop,
         "~/Desktop"},
        {"escaped space", "XDG_DOCUMENTS_DIR=\"$HOME/My\\ Docs\"\n", paths::UserDir::Documents,
         "~/My Docs"},
        {"home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", paths::UserDir::Desktop, "~"},
        {"last wins", "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n",
         paths::UserDir::Desktop, "~/B"},
        {"prefix of HOME name", "XDG_DESKTOP_DIR=\"$HOMEX/A\"\n", paths::UserDir::Desktop,
         "~/Desktop"},
    };
    for (const auto& c : cases) {
        TestRoot root;
        if (c.file) {
            fs::create_directories(paths::configHome());
            std::ofstream(paths::configHome() / "user-dirs.dirs") << c.file;
        }
        EXPECT_EQ(paths::userDir(c.which), expand(c.expected, root.path())) << c.what;
    }
}

TEST(Paths, SocketPathStaysWithinAddressLimit) {
    TestRoot root;
    const fs::path tmp = paths::tmp();
    const std::size_t room = paths::kMaxSocketPathBytes - tmp.native().size() - 1;  // minus '/'
    const std::string fits(room, 's');

    auto ok = paths::socketPath(fits);
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok.path(), tmp / fits);
    EXPECT_EQ(ok.path().native().size(), paths::kMaxSocketPathBytes);

    auto tooLong = paths::socketPath(fits + "s");
    EXPECT_FALSE(tooLong);
    EXPECT_TRUE(tooLong.path().empty());
    EXPECT_NE(tooLong.error().find("108 bytes"), std::string::npos) << tooLong.error();
}

TEST(Paths, SocketPathRejectsNamesOutsideTmp) {
    TestRoot root;
    for (const std::string& name :
         {std::string(), std::string("/abs.sock"), std::string("../up.sock"),
          std::string("a/../../b.sock"), std::string("a\0b", 3)}) {
        auto result = paths::socketPath(name);
        EXPECT_FALSE(result) << name;
        EXPECT_FALSE(result.error().empty());
    }
    EXPECT_TRUE(paths::socketPath("sub/ok.sock"));
}

}  // namespace
