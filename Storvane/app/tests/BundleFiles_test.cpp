// What the install writes: the copied bundle tree, the desktop entry and the status answer.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StoreTestEnvironment.h"
#include "StorvaneApp/BundleCopy.h"
#include "StorvaneApp/ContextMenuExtensionStatus.h"
#include "StorvaneApp/DesktopRegistration.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;

TEST(BundleCopy, CopiesFilesModesAndLinks) {
    storvane::testing::StoreTestEnvironment env;
    const fs::path source = env.root.path() / "src.app";
    fs::create_directories(source / "Contents" / "MacOS");
    std::ofstream(source / "Contents" / "MacOS" / "run") << "#!/bin/sh\necho hi\n";
    fs::permissions(source / "Contents" / "MacOS" / "run",
                    fs::perms::owner_all | fs::perms::group_read);
    fs::create_symlink("../../outside", source / "Contents" / "link");
    fs::create_directories(source / "Contents" / "ro");
    fs::permissions(source / "Contents" / "ro", fs::perms::owner_read | fs::perms::owner_exec);

    std::string error;
    const fs::path target = env.root.path() / "dst.app";
    ASSERT_TRUE(copyBundleTree(source, target, error)) << error;
    EXPECT_EQ(fs::status(target / "Contents" / "MacOS" / "run").permissions(),
              fs::perms::owner_all | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(target / "Contents" / "link"));
    EXPECT_EQ(fs::read_symlink(target / "Contents" / "link"), "../../outside");
    EXPECT_EQ(fs::status(target / "Contents" / "ro").permissions(),
              fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_FALSE(copyBundleTree(source, target, error)) << "an existing target is refused";
    EXPECT_FALSE(copyBundleTree(source, source / "Contents" / "inner", error));
    EXPECT_EQ(error, "the target lies inside the source");
    fs::permissions(target / "Contents" / "ro", fs::perms::owner_all);
    fs::permissions(source / "Contents" / "ro", fs::perms::owner_all);
}

TEST(DesktopRegistration, ExecQuotesAndEscapes) {
    const struct {
        const char* path;
        std::optional<std::string> argument;
    } cases[] = {
        {"/a/b c/Storvane", "\"/a/b c/Storvane\""},
        {"/a/$x`y\"z", "\"/a/\\$x\\`y\\\"z\""},
        {"/a/100%", "\"/a/100%%\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/a\nb", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopRegistration::execArgument(c.path), c.argument) << c.path;
    }
}

TEST(DesktopRegistration, WritesTheEntryWithTheSchemes) {
    storvane::testing::StoreTestEnvironment env;
    const fs::path bundle = env.writeBundle("Storvane.app",
                                            {{"CFBundleExecutable", std::string("Storvane")},
                                             {"CFBundleDisplayName", std::string("Qandor")}},
                                            qan::paths::applications());
    std::string error;
    ASSERT_TRUE(DesktopRegistration::registerBundle(bundle, error)) << error;
    std::ifstream in(DesktopRegistration::entryPath());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Name=Qandor\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"" + (bundle / "Contents/MacOS/Storvane").string() + "\" %u\n"),
              std::string::npos);
    EXPECT_NE(text.find("MimeType=x-scheme-handler/qan;x-scheme-handler/pavlow;\n"),
              std::string::npos);
}

TEST(ContextMenuExtensionStatus, StatesFromThePlugIns) {
    storvane::testing::StoreTestEnvironment env;
    const auto plugin = [&](const fs::path& bundle, const std::string& name,
                            const std::string& point) {
        const fs::path dir = bundle / "Contents" / "PlugIns" / name / "Contents";
        fs::create_directories(dir);
        std::ofstream(dir / "Info.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NSExtension</key><dict>"
               "<key>NSExtensionPointIdentifier</key><string>" +
                   point + "</string></dict></dict></plist>";
    };
    const fs::path none = env.root.path() / "none.app";
    fs::create_directories(none / "Contents");
    const fs::path empty = env.root.path() / "empty.app";
    fs::create_directories(empty / "Contents" / "PlugIns");
    const fs::path one = env.root.path() / "one.app";
    plugin(one, "Foldwise.appex", "com.apple.FinderSync");
    const fs::path two = env.root.path() / "two.app";
    plugin(two, "Foldwise.appex", "com.apple.FinderSync");
    plugin(two, "Other.appex", "com.apple.FinderSync");
    const fs::path wrong = env.root.path() / "wrong.app";
    plugin(wrong, "Foldwise.appex", "com.apple.share-services");
    const fs::path notApp = env.root.path() / "one.bundle";
    plugin(notApp, "Foldwise.appex", "com.apple.FinderSync");

    EXPECT_EQ(ContextMenuExtensionStatus::stateOf(none), "unknown");
    EXPECT_EQ(ContextMenuExtensionStatus::stateOf(empty), "unavailable");
    EXPECT_EQ(ContextMenuExtensionStatus::stateOf(one), "disabled");
    EXPECT_EQ(ContextMenuExtensionStatus::stateOf(two), "unknown");
    EXPECT_EQ(ContextMenuExtensionStatus::stateOf(wrong), "unavailable");
    EXPECT_EQ(ContextMenuExtensionStatus::stateOf(notApp), "unknown");
    EXPECT_EQ(ContextMenuExtensionStatus::stateOf(""), "unknown");
    EXPECT_EQ(nlohmann::json::parse(ContextMenuExtensionStatus::query("")),
              (nlohmann::json{{"protocol", 1}, {"state", "unknown"}, {"application", ""}}));
}

}  // namespace
