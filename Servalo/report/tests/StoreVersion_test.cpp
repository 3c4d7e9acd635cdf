#include "Servalo/Report/StoreVersion.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace servalo::report {
namespace {

std::string plistWith(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
           "</dict></plist>\n";
}

struct VersionCase {
    const char* name;
    std::optional<std::string> infoPlist;  // none: no store bundle
    std::map<std::string, std::string> publicStore;
    std::string version;
};

class StoreVersion : public ::testing::TestWithParam<VersionCase> {
  protected:
    StoreVersionSource source() {
        StoreVersionSource s;
        s.infoPlist = root_.path() / "Storvane.app" / "Contents" / "Info.plist";
        if (GetParam().infoPlist) {
            std::filesystem::create_directories(s.infoPlist.parent_path());
            std::ofstream(s.infoPlist) << *GetParam().infoPlist;
        }
        s.publicString = [store = GetParam().publicStore](const std::string& key) {
            auto it = store.find(key);
            return it == store.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        return s;
    }
    qan::testsupport::TestRoot root_;
};

TEST_P(StoreVersion, ComposesTheVersionHandedToAnalytics) {
    EXPECT_EQ(storeAppVersion(source()), GetParam().version);
}

const std::string kShort = "<key>CFBundleShortVersionString</key><string>1.2.0</string>";

INSTANTIATE_TEST_SUITE_P(
    Sources, StoreVersion,
    ::testing::Values(
        VersionCase{"PlistTexts",
                    plistWith(kShort + "<key>CFBundleVersion</key><string>345</string>"),
                    {{"market_version", "9.9"}},
                    "1.2.0(345)"},
        VersionCase{"BuildNumberAsNumber",
                    plistWith(kShort + "<key>CFBundleVersion</key><integer>345</integer>"),
                    {},
                    "1.2.0(345)"},
        VersionCase{
            "NoBundleFallsBackToPublicStore", std::nullopt, {{"market_version", "1.1.0"}}, "1.1.0"},
        VersionCase{
            "BuildOnlyInPublicStore", plistWith(kShort), {{"market_buil_no", "77"}}, "1.2.0(77)"},
        VersionCase{"EmptyPlistTextFallsBack",
                    plistWith("<key>CFBundleShortVersionString</key><string></string>"),
                    {{"market_version", "2.0"}},
                    "2.0"},
        VersionCase{"CorruptPlistFallsBack",
                    std::string("<plist><dict><key>"),
                    {{"market_version", "3.1"}, {"market_buil_no", "5"}},
                    "3.1(5)"},
        VersionCase{"EmptyEverywhere", std::nullopt, {{"market_version", ""}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace servalo::report
