#include "KestromBase/OwnProgramCheck.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "BaseTestFixture.h"
#include "KestromBase/QANDirectory.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::BaseTest;

class OwnProgramCheckTest : public BaseTest {};

TEST_F(OwnProgramCheckTest, AcceptsOnlyPlainOwnFilesInsideInstallFolders) {
    const fs::path apps = qan::paths::applications();
    const fs::path program = apps / "Tool.app/Contents/MacOS/tool";
    fs::create_directories(program.parent_path());
    writeFile(fs::relative(program, root_.path()).string(), "#!");
    fs::permissions(program, fs::perms::owner_all);

    const fs::path writable = apps / "Tool.app/Contents/MacOS/open";
    writeFile(fs::relative(writable, root_.path()).string(), "#!");
    fs::permissions(writable, fs::perms::owner_all | fs::perms::others_write);

    const fs::path outside = writeFile("elsewhere/tool", "#!");
    const fs::path linked = apps / "Linked.app";
    fs::create_directory_symlink(program.parent_path().parent_path().parent_path(), linked);
    const fs::path fileLink = apps / "tool-link";
    fs::create_symlink(program, fileLink);

    const struct {
        std::string path;
        bool ok;
    } cases[] = {
        {program.string(), true},
        {writable.string(), false},
        {outside.string(), false},
        {(linked / "Contents/MacOS/tool").string(), false},
        {fileLink.string(), false},
        {(apps / "Tool.app/Contents/MacOS").string(), false},
        {(apps / "Tool.app/Contents/MacOS/missing").string(), false},
        {(apps / "Tool.app/Contents/../Contents/MacOS/tool").string(), false},
        {"relative/tool", false},
        {"", false},
        {apps.string(), false},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(kestrom::isOwnInstalledProgram(c.path, &reason), c.ok) << c.path;
        EXPECT_EQ(reason.empty(), c.ok) << c.path << ": " << reason;
    }
}

TEST_F(OwnProgramCheckTest, StoreDataRootCountsAsInstallFolder) {
    const fs::path engine =
        fs::path(QANDirectory::getMarketApplicationSupportDir()) / "ExeEngineDownload/e/run";
    writeFile(fs::relative(engine, root_.path()).string(), "#!");
    EXPECT_TRUE(kestrom::isOwnInstalledProgram(engine.string()));
    EXPECT_FALSE(kestrom::isOwnInstalledProgram(engine.string(), {"/nowhere"}));
}

}  // namespace
