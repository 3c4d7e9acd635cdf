#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kv/results.h"

namespace qan::bench::kv {
namespace {

// Finds the line of the printed table that starts with `metric`.
std::string lineOf(const std::string& table, const std::string& metric) {
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(metric + " ", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(KvResults, TableShowsValuesRatiosAndGaps) {
    Results results;
    results.setStoreOrder({"Tessel", "LMDB"});
    results.declare("get", "ns/op");
    results.record("set", "ns/op", "LMDB", 200.0);
    results.record("set", "ns/op", "Tessel", 100.0);
    results.record("get", "ns/op", "Tessel", 50.0);
    results.record("get", "ns/op", "Tessel", 40.0);  // replaces the 50
    results.record("get", "ns/op", "map", 20.0);     // a store not named in the order

    std::ostringstream out;
    results.print(out, "Tessel");
    const std::string table = out.str();

    EXPECT_NE(table.find("Tessel/LMDB"), std::string::npos) << table;
    EXPECT_NE(table.find("Tessel/map"), std::string::npos) << table;
    EXPECT_LT(table.find("\nget "), table.find("\nset ")) << "declared rows come first\n" << table;

    const std::string set = lineOf(table, "set");
    EXPECT_NE(set.find("0.50x"), std::string::npos) << set;
    const std::string get = lineOf(table, "get");
    EXPECT_NE(get.find("40.0"), std::string::npos) << get;
    EXPECT_NE(get.find("2.00x"), std::string::npos) << "Tessel 40 / map 20\n" << get;
    EXPECT_NE(get.find("n/a"), std::string::npos) << "no LMDB value\n" << get;

    EXPECT_EQ(results.value("get", "Tessel"), 40.0);
    EXPECT_FALSE(results.value("get", "LMDB").has_value());
    EXPECT_FALSE(results.value("reload", "Tessel").has_value());
}

}  // namespace
}  // namespace qan::bench::kv
