// The memory cache's limits and the disk cache's files.

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "KestromImageCache/QANImageDiskCache.h"
#include "KestromImageCache/QANImageMemoryCache.h"
#include "qan/testsupport/test_root.h"

namespace {

namespace fs = std::filesystem;

QImage square(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

TEST(QANImageMemoryCache, KeepsTheMostRecentlyUsedWithinCostAndCount) {
    const size_t tenByTen = QANImageMemoryCache::costOf(square(10));  // 400 bytes
    struct Case {
        const char* name;
        size_t costLimit;
        size_t countLimit;
        std::vector<std::string> kept;  // after a, b, c are stored and a is read
    };
    const Case cases[] = {
        {"no limits", 0, 0, {"a", "b", "c"}},
        {"two at most", 0, 2, {"a", "c"}},
        {"cost of two", 2 * tenByTen, 0, {"a", "c"}},
        {"cost of one", tenByTen, 5, {"c"}},
    };
    for (const auto& c : cases) {
        QANImageMemoryCache cache(c.costLimit, c.countLimit);
        cache.setImage(square(10), "a");
        cache.setImage(square(10), "b");
        cache.image("a");
        cache.setImage(square(10), "c");
        std::vector<std::string> kept;
        for (const char* key : {"a", "b", "c"}) {
            if (cache.image(key)) kept.push_back(key);
        }
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(cache.totalCost(), kept.size() * tenByTen) << c.name;
    }
    QANImageMemoryCache small(tenByTen - 1, 0);
    small.setImage(square(10), "too big");
    EXPECT_EQ(small.count(), 0u);
}

TEST(QANImageDiskCache, NamesEveryFileByTheKeysDigestInsideItsFolder) {
    qan::testsupport::TestRoot root;
    QANImageDiskCache disk(root.path() / "images");
    for (const std::string key : {"https://cdn/a.png", "../../etc/passwd", "", "a/b\\c\0"}) {
        const fs::path path = disk.pathForKey(key);
        EXPECT_EQ(path.parent_path(), root.path() / "images") << key;
        EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("[0-9a-f]{64}")));
    }
    EXPECT_EQ(QANImageDiskCache::fileNameForKey("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(disk.dataForKey("https://cdn/a.png"));
    ASSERT_TRUE(disk.storeData("bytes", "https://cdn/a.png"));
    EXPECT_EQ(disk.dataForKey("https://cdn/a.png"), "bytes");
    disk.removeData("https://cdn/a.png");
    EXPECT_FALSE(disk.dataForKey("https://cdn/a.png"));
}

TEST(QANImageDiskCache, TrimsTheFilesUsedLongestAgo) {
    qan::testsupport::TestRoot root;
    QANImageDiskCache disk(root.path() / "images", 25);
    const std::string ten(10, 'x');
    for (const char* key : {"old", "middle", "new"}) {
        ASSERT_TRUE(disk.storeData(ten, key));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(disk.dataForKey("old"));  // used again: now the most recent
    disk.trimToLimit();
    EXPECT_TRUE(disk.dataForKey("old"));
    EXPECT_FALSE(disk.dataForKey("middle"));
    EXPECT_TRUE(disk.dataForKey("new"));
}

}  // namespace
