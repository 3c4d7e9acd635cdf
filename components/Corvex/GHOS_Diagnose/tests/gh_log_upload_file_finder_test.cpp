#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHLogUploadFileFinder.h"
#include "GHOS_Diagnose/GHLogUploadFileTimeFilter.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;

namespace {

TEST(GHLogUploadFileTimeFilter, IncludesBothEndsAndZeroMatchesEverything) {
    struct Case {
        double start, end, created;
        bool matches;
    } cases[] = {
        {100, 200, 100, true}, {100, 200, 200, true},  {100, 200, 150, true},
        {100, 200, 99, false}, {100, 200, 201, false}, {0, 0, 123456789, true},
        {0, 50, 60, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GHLogUploadFileTimeFilter(c.start, c.end).matchesCreationTime(c.created),
                  c.matches)
            << c.start << ".." << c.end << " @ " << c.created;
    }
}

TEST(GHLogUploadFileFinder, FindsMatchingFilesAtAnyDepthWithoutFollowingLinks) {
    qan::testsupport::TestRoot root;
    const fs::path dir = root.path() / "logs";
    fs::create_directories(dir / "deep" / "er");
    std::ofstream(dir / "a.log") << "a";
    std::ofstream(dir / "deep" / "er" / "b.log") << "b";
    std::ofstream(root.path() / "elsewhere.log") << "x";
    fs::create_symlink(root.path() / "elsewhere.log", dir / "link.log");

    const double now = static_cast<double>(std::time(nullptr));
    struct Case {
        const char* what;
        GHLogUploadFileTimeFilter filter;
        std::string directory;
        std::optional<std::vector<std::string>> expected;
    } cases[] = {
        {"around now",
         {now - 3600, now + 3600},
         dir.string(),
         std::vector<std::string>{(dir / "a.log").string(), (dir / "deep/er/b.log").string()}},
        {"everything",
         {0, 0},
         dir.string(),
         std::vector<std::string>{(dir / "a.log").string(), (dir / "deep/er/b.log").string()}},
        {"long ago", {1000, 2000}, dir.string(), std::nullopt},
        {"missing folder", {0, 0}, (root.path() / "none").string(), std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = GHLogUploadFileFinder::searchFile(c.filter, c.directory);
        if (found) std::sort(found->begin(), found->end());
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

}  // namespace
