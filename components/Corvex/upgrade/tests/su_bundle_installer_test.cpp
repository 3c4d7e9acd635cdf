#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "test_bundle_zip.h"
#include "upgrade/SUBundleInstaller.h"

namespace fs = std::filesystem;

namespace {

constexpr char kId[] = "com.velmora.engine";

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A good update with one more entry: "Engine.app/Contents/<name>" linking to `target`.
std::vector<ZipEntry> withLink(const std::string& name, const std::string& target) {
    auto entries = bundleEntries("Engine.app", kId, "2.0", "new");
    entries.push_back({"Engine.app/Contents/" + name, target, 0120777});
    return entries;
}

TEST(SUBundleInstaller, ReplacesTheBundleOnlyWithAVerifiedMatchingUpdate) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        bool targetExists;
        int64_t errorCode;  // 0: installed
    } cases[] = {
        {"bundle folder at the top", bundleEntries("Engine.app", kId, "2.0", "new"), true, 0},
        {"bundle at the archive root", bundleEntries("", kId, "2.0", "new"), true, 0},
        {"no bundle installed yet", bundleEntries("Engine.app", kId, "2.0", "new"), false, 0},
        {"another program's bundle", bundleEntries("Engine.app", "com.other", "2.0", "new"), true,
         7108},
        {"another version", bundleEntries("Engine.app", kId, "1.9", "new"), true, 7109},
        {"no Info.plist", {{"Engine.app/Contents/MacOS/run", "new", 0100755}}, true, 7107},
        {"entry climbing out", {{"../escaped", "x"}}, true, 7103},
        {"entry climbing out inside the bundle",
         {{"Engine.app/Contents/../../../escaped", "x"}},
         true,
         7103},
        {"absolute entry", {{"/escaped", "x"}}, true, 7103},
        {"link pointing down inside the bundle", withLink("Current", "MacOS"), true, 0},
        {"absolute link", withLink("link", "/etc"), true, 7104},
        {"link climbing out", withLink("link", "../../.."), true, 7104},
    };
    for (const auto& c : cases) {
        qan::testsupport::TestRoot root;
        const fs::path apps = root.path() / "apps";
        const fs::path bundle = apps / "Engine.app";
        fs::create_directories(apps);
        if (c.targetExists) makeInstalledBundle(bundle, kId);
        const fs::path archive = root.path() / "update.zip";
        ASSERT_TRUE(writeZip(archive, c.entries)) << c.what;

        QANError error;
        const bool ok = SUBundleInstaller::install(archive, {bundle, kId, "2.0"}, &error);

        EXPECT_EQ(ok, c.errorCode == 0) << c.what << ": " << error.message;
        EXPECT_EQ(ok ? 0 : error.code, c.errorCode) << c.what << ": " << error.message;
        // Nothing is left next to the bundle and nothing escapes the staging folder.
        EXPECT_EQ(namesIn(apps), (c.targetExists || ok ? std::vector<std::string>{"Engine.app"}
                                                       : std::vector<std::string>{}))
            << c.what;
        EXPECT_FALSE(fs::exists(root.path() / "escaped")) << c.what;
        EXPECT_FALSE(fs::exists(apps / "escaped")) << c.what;
        const std::string run = readFile(bundle / "Contents" / "MacOS" / "run");
        if (ok) {
            EXPECT_EQ(run, "#!/bin/sh\necho new\n") << c.what;
            struct stat st {};
            ASSERT_EQ(::stat((bundle / "Contents" / "MacOS" / "run").c_str(), &st), 0);
            EXPECT_TRUE(st.st_mode & S_IXUSR) << c.what;
        } else if (c.targetExists) {
            EXPECT_EQ(run, "old") << c.what;
        }
    }
}

TEST(SUBundleInstaller, RefusesWhatItCannotInstall) {
    qan::testsupport::TestRoot testRoot;
    const fs::path apps = testRoot.path() / "apps";
    const fs::path bundle = apps / "Engine.app";
    makeInstalledBundle(bundle, kId);
    const fs::path notZip = apps / "update.zip";
    std::ofstream(notZip) << "not a zip";
    struct Case {
        const char* what;
        std::string archive;
        SUBundleTarget target;
        int64_t errorCode;
    } cases[] = {
        {"not a zip", notZip, {bundle, kId, "2.0"}, 7101},
        {"missing archive", apps / "none.zip", {bundle, kId, "2.0"}, 7101},
        {"no bundle path", notZip, {"", kId, "2.0"}, 7100},
        {"no bundle identifier", notZip, {bundle, "", "2.0"}, 7100},
        {"bundle folder missing", notZip, {apps / "no" / "Engine.app", kId, "2.0"}, 7106},
    };
    for (const auto& c : cases) {
        QANError error;
        EXPECT_FALSE(SUBundleInstaller::install(c.archive, c.target, &error)) << c.what;
        EXPECT_EQ(error.code, c.errorCode) << c.what << ": " << error.message;
    }
    EXPECT_EQ(namesIn(apps), (std::vector<std::string>{"Engine.app", "update.zip"}));
    EXPECT_EQ(readFile(bundle / "Contents" / "MacOS" / "run"), "old");
}

}  // namespace
