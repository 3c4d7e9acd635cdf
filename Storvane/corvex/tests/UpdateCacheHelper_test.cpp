// The clean-up of the update framework's leftovers in a target's Caches folder.

#include "StorvaneCorvex/UpdateCacheHelper.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;
using storvane::testing::StoreTestEnvironment;

TEST(UpdateCacheHelper, RemovesOnlyTheFrameworksEntriesOfThatTarget) {
    StoreTestEnvironment env;
    const fs::path engine = qan::paths::caches("com.velmora.qanmac.engine");
    const fs::path store = qan::paths::caches("com.velmora.qanmac");
    fs::create_directories(engine / "Lodero_Update_7" / "inner");
    std::ofstream(engine / "Lodero_Update_7" / "inner" / "a.zip") << "x";
    std::ofstream(engine / "lodero_update_1_0.zip") << "x";
    std::ofstream(engine / "keep.txt") << "x";
    fs::create_directories(store);
    std::ofstream(store / "lodero_update_2_0.zip") << "x";

    UpdateCacheHelper::removeUpdateCacheDirectories("com.velmora.qanmac.engine");

    EXPECT_FALSE(fs::exists(engine / "Lodero_Update_7"));
    EXPECT_FALSE(fs::exists(engine / "lodero_update_1_0.zip"));
    EXPECT_TRUE(fs::exists(engine / "keep.txt"));
    EXPECT_TRUE(fs::exists(store / "lodero_update_2_0.zip")) << "another target's cache";
    EXPECT_TRUE(env.logs.contains(2, "Deleted: " + (engine / "lodero_update_1_0.zip").string()));
}

TEST(UpdateCacheHelper, RefusesBundleIdsThatAreNotOneFolderName) {
    StoreTestEnvironment env;
    const fs::path outside = qan::paths::cacheHome() / "lodero_update_outside";
    fs::create_directories(outside);
    for (const char* id : {"", "..", ".", "a/../..", "com.velmora.qanmac/.."}) {
        UpdateCacheHelper::removeUpdateCacheDirectories(id);
    }
    // A bundle id without a folder in Caches is no error.
    UpdateCacheHelper::removeUpdateCacheDirectories("com.velmora.absent");
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(env.logs.contains(3, "bundle id is invalid"));
}

}  // namespace
