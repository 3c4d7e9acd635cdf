#include "qan/uuid/uuid.h"

#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Uuid, VersionFourInUpperCaseAndNeverRepeated) {
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = qan::uuid::randomUpperCase();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
}

}  // namespace
