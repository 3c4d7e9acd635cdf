#include "qan/launchagent/property_list.h"

#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace qan::launchagent {
namespace {

const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Label</key><string>com.example.job</string>
  <key>KeepAlive</key><true/>
  <key>ProgramArguments</key><array><string>/old/path</string><string>--flag</string></array>
  <key>md5</key><string>abc</string>
  <key>Nested</key><dict><key>x</key><integer>7</integer></dict>
</dict>
</plist>
)";

TEST(PropertyList, EditKeepsUntouchedKeysAndWritesAtomically) {
    testsupport::TestRoot root;
    std::string error;
    auto plist = PropertyList::fromXml(kTemplate, &error);
    ASSERT_TRUE(plist) << error;
    plist->setFirstString("ProgramArguments", "/new/path");
    plist->setString("StandardOutPath", "/logs/out.log");

    const auto dir = root.path() / "records";
    std::filesystem::create_directories(dir);
    const auto path = dir / "job.plist";
    std::ofstream(path) << "old content";
    ASSERT_TRUE(plist->writeFileAtomically(path, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    auto back = PropertyList::readFile(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->string("Label"), "com.example.job");
    EXPECT_EQ(back->stringArray("ProgramArguments"),
              (std::vector<std::string>{"/new/path", "--flag"}));
    EXPECT_EQ(back->string("StandardOutPath"), "/logs/out.log");
    EXPECT_EQ(back->string("md5"), "abc");
    EXPECT_EQ(back->boolean("KeepAlive"), true);
    EXPECT_NE(back->toXml().find("<integer>7</integer>"), std::string::npos);
    // Only the file itself is left: no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST(PropertyList, MissingOrMistypedValuesReadAsAbsent) {
    std::string error;
    auto plist = PropertyList::fromXml(kTemplate, &error);
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->string("Nested"), std::nullopt);
    EXPECT_EQ(plist->string("nothing"), std::nullopt);
    EXPECT_TRUE(plist->stringArray("Label").empty());
    EXPECT_EQ(plist->boolean("Label"), std::nullopt);

    plist->setFirstString("Label", "/made/array");  // a string is replaced by an array
    EXPECT_EQ(plist->stringArray("Label"), std::vector<std::string>{"/made/array"});
}

TEST(PropertyList, RefusesWhatIsNotADictionary) {
    testsupport::TestRoot root;
    struct Case {
        const char* name;
        std::string content;
        std::string errorPart;
    } cases[] = {
        {"empty", "", "not a property list"},
        {"garbage", "<<<not xml", "not a property list"},
        {"array at the top", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>",
         "not a dictionary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(PropertyList::fromXml(c.content, &error));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(PropertyList::readFile(root.path() / "missing.plist", &error));
    EXPECT_NE(error.find("missing.plist"), std::string::npos);
}

TEST(PropertyList, WriteIntoMissingFolderFails) {
    testsupport::TestRoot root;
    std::string error;
    PropertyList plist;
    EXPECT_FALSE(plist.writeFileAtomically(root.path() / "no" / "dir" / "x.plist", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qan::launchagent
