#include "qan_engine/install_registry.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "read_text.h"

namespace qan_engine {
namespace {

InstalledApp app(const std::string& packageName, const std::string& version = "1") {
    InstalledApp a;
    a.packageName = packageName;
    a.appName = "Name of " + packageName;
    a.versionCode = version;
    a.sourcePath = "/pkgs/" + packageName + ".apk";
    a.manifestSource = "fileName";
    a.installTime = 1700000000;
    a.sizeBytes = 123;
    return a;
}

class InstallRegistryTest : public ::testing::Test {
  protected:
    qan::testsupport::TestRoot root;
    std::filesystem::path file = root.path() / "data" / "installs.json";
};

TEST_F(InstallRegistryTest, KeepsAppsAcrossRuns) {
    {
        InstallRegistry registry(file);
        ASSERT_TRUE(registry.load()) << registry.error();
        ASSERT_TRUE(registry.put(app("a.one")));
        ASSERT_TRUE(registry.put(app("b.two")));
        ASSERT_TRUE(registry.put(app("a.one", "2")));  // replaces, keeps its place
        ASSERT_TRUE(registry.remove("b.two"));
    }
    InstallRegistry again(file);
    ASSERT_TRUE(again.load()) << again.error();
    ASSERT_EQ(again.apps().size(), 1u);
    EXPECT_EQ(again.apps()[0], app("a.one", "2"));
    EXPECT_FALSE(again.find("b.two"));
}

TEST_F(InstallRegistryTest, RemovingAnAbsentAppSaysSo) {
    InstallRegistry registry(file);
    ASSERT_TRUE(registry.load());
    EXPECT_FALSE(registry.remove("not.there"));
    EXPECT_EQ(registry.error(), "not installed: not.there");
}

TEST_F(InstallRegistryTest, ADamagedRecordIsNeverOverwritten) {
    const char* damaged[] = {
        "{not json",        "[]", R"({"apps": {}})", R"({"apps": [{"appName": "no package"}]})",
        R"({"apps": [7]})",
    };
    for (const char* text : damaged) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
        InstallRegistry registry(file);
        EXPECT_FALSE(registry.load()) << text;
        EXPECT_FALSE(registry.usable()) << text;
        EXPECT_NE(registry.error().find("damaged"), std::string::npos) << registry.error();
        EXPECT_FALSE(registry.put(app("a.one"))) << text;
        EXPECT_FALSE(registry.remove("a.one")) << text;
        EXPECT_EQ(testing::readText(file), text);
    }
}

}  // namespace
}  // namespace qan_engine
