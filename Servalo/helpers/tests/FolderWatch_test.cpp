#include "Servalo/Helpers/FolderWatch.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "qan/dispatch/serial_queue.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;
using servalo::helpers::FolderWatch;

namespace {

// Collects the reported paths; waits on a condition, never on a clock.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> paths;

    void add(const std::string& p) {
        std::lock_guard lock(mutex);
        paths.insert(p);
        changed.notify_all();
    }
    void waitFor(const std::string& p) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return paths.count(p) > 0; });
    }
};

TEST(FolderWatch, ReportsRemovalsAndRenamesInEveryFolder) {
    qan::testsupport::TestRoot root;
    const fs::path apps = root.path() / "apps";
    const fs::path shortcuts = root.path() / "shortcuts";
    fs::create_directories(apps / "Storvane.app");
    fs::create_directories(shortcuts / "Some Game.app");
    Seen seen;
    qan::dispatch::SerialQueue queue("folder-watch-test");
    FolderWatch watch({apps, shortcuts}, queue,
                      [&](const FolderWatch::Event& e) { seen.add(e.path); });
    ASSERT_TRUE(watch.start());

    fs::rename(apps / "Storvane.app", apps / "Renamed.app");
    fs::remove_all(shortcuts / "Some Game.app");
    seen.waitFor((apps / "Storvane.app").string());
    seen.waitFor((shortcuts / "Some Game.app").string());
    watch.stop();
}

TEST(FolderWatch, FolderMadeAfterTheStartIsWatchedOnceSeen) {
    qan::testsupport::TestRoot root;
    const fs::path apps = root.path() / "apps";
    const fs::path shortcuts = apps / "VelmoraQandor";
    fs::create_directories(apps);
    Seen seen;
    qan::dispatch::SerialQueue queue("folder-watch-test");
    FolderWatch watch({shortcuts, apps}, queue,
                      [&](const FolderWatch::Event& e) { seen.add(e.path); });
    ASSERT_TRUE(watch.start());

    fs::create_directories(shortcuts / "Some Game.app");
    seen.waitFor(shortcuts.string());
    fs::create_directories(apps / "Other.app");  // the watch has caught up with the new folder
    seen.waitFor((apps / "Other.app").string());
    fs::remove_all(shortcuts / "Some Game.app");
    seen.waitFor((shortcuts / "Some Game.app").string());
    watch.stop();
}

TEST(FolderWatch, NoFolderToWatchMeansNoWatch) {
    qan::testsupport::TestRoot root;
    qan::dispatch::SerialQueue queue("folder-watch-test");
    FolderWatch watch({root.path() / "missing"}, queue, [](const FolderWatch::Event&) {});
    EXPECT_FALSE(watch.start());
}

}  // namespace
