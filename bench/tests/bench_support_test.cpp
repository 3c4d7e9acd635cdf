#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench_support.h"
#include "qan/testsupport/test_root.h"
#include "scratch_dir.h"

namespace qan::bench {
namespace {

TEST(BenchSupport, PercentileIsTheNearestRank) {
    const std::vector<int64_t> samples = {50, 10, 40, 20, 30, 60, 70, 80, 90, 100};
    struct Case {
        double fraction;
        double expected;
    };
    const Case cases[] = {{0.0, 10}, {0.10, 10}, {0.11, 20}, {0.50, 50}, {0.99, 100}, {1.0, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(Percentile(samples, c.fraction), c.expected) << "fraction " << c.fraction;
    }
    EXPECT_EQ(Percentile({}, 0.5), 0.0);
}

TEST(BenchSupport, RatioOfNothingIsNotANumber) {
    EXPECT_EQ(FormatRatio(1.0, 4.0), "0.25x");
    EXPECT_EQ(FormatRatio(1.0, 0.0), "n/a");
    EXPECT_EQ(Median({3.0, 1.0, 2.0, 10.0}), 2.5);
}

TEST(BenchSupport, TableAlignsColumns) {
    TextTable table({"logger", "ns"});
    table.addRow({"glog", "5170"});
    table.addRow({"spdlog-async", "631"});
    std::ostringstream out;
    table.print(out);
    EXPECT_EQ(out.str(),
              "logger          ns\n"
              "------------------\n"
              "glog          5170\n"
              "spdlog-async   631\n");
}

TEST(ScratchDir, CountsFileBytesAndRemovesEverything) {
    testsupport::TestRoot root;
    std::filesystem::path kept;
    {
        ScratchDir dir("test");
        ASSERT_TRUE(dir.ok());
        kept = dir.path();
        EXPECT_EQ(kept.parent_path(), root.path() / "tmp");
        std::filesystem::create_directories(dir.path() / "day");
        std::ofstream(dir.path() / "a.log") << "12345";
        std::ofstream(dir.path() / "day" / "b.log") << "123";
        std::ofstream(dir.path() / "c.mmap3") << "1234567";
        EXPECT_EQ(dir.fileBytes(), 15u);
        EXPECT_EQ(dir.fileBytes({".mmap3"}), 8u);
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace qan::bench
