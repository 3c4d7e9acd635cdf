#include "KestromSysInfo/QANSystemInfoHelper.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeRoot.h"
#include "qan/dispatch/main_loop.h"

using sysinfo_test::FakeRoot;

namespace {

using Reply =
    std::function<void(const std::optional<nlohmann::json>&, const std::optional<QANError>&)>;

struct Harness {
    explicit Harness(std::optional<VolumeStats> volume = VolumeStats{4096, 1000, 300, 200})
        : system(root.source()) {
        root.write("proc/meminfo", "MemTotal: 1024 kB\nMemFree: 1024 kB\n");
        QANSystemInfoHelper::Environment env;
        env.systemInfo = &system;
        env.meminfo = root.path() / "proc/meminfo";
        env.rootVolume = [volume] { return volume; };
        env.marketingNameLookup = [this] {
            ++lookups;
            return marketingName;
        };
        env.sendRequest = [this](const std::string& action, const std::string& from,
                                 const std::string& to, Reply reply) {
            sent.push_back(action + "|" + from + "|" + to);
            reply(answer, error);
        };
        helper = std::make_unique<QANSystemInfoHelper>(std::move(env));
    }

    FakeRoot root;
    SystemInfo system;
    std::string marketingName;
    std::atomic<int> lookups{0};
    std::vector<std::string> sent;
    std::optional<nlohmann::json> answer;
    std::optional<QANError> error;
    std::unique_ptr<QANSystemInfoHelper> helper;
};

TEST(QANSystemInfoHelperTest, CpuVendorFromTypeAndMaker) {
    QANCPUInfo cpu;
    cpu.cpuType = "Unknown";
    EXPECT_EQ(cpu.vendor(), 0);
    cpu.cpuType = "Apple M2";
    cpu.isAppleSilicon = true;
    EXPECT_EQ(cpu.vendor(), 4);
    cpu.isAppleSilicon = false;
    cpu.cpuType = "Intel(R) Core(TM) i7";
    EXPECT_EQ(cpu.vendor(), 1);
}

TEST(QANSystemInfoHelperTest, MemoryFormatBytesSwitchesUnitsAtEachBoundary) {
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {1023, "1023 B"},    {1024, "1.0 KB"},          {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"}, {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(QANMemoryInfo::formatBytes(bytes), text);
}

TEST(QANSystemInfoHelperTest, PressureFollowsTheAvailableShare) {
    const std::vector<std::pair<double, int64_t>> cases = {
        {100, 0}, {50, 0},    {49.9, 25}, {30, 25},    {29.9, 50},
        {20, 50}, {19.9, 75}, {10, 75},   {9.99, 100}, {0, 100},
    };
    for (const auto& [share, pressure] : cases) {
        EXPECT_EQ(QANMemoryInfo::pressureForAvailablePercentage(share), pressure) << share;
    }
    QANMemoryInfo empty;
    empty.computeShares();
    EXPECT_EQ(empty.usedPercentage, 0);
    EXPECT_EQ(empty.availablePercentage, 0);
    EXPECT_EQ(empty.memoryPressure, 100);
}

TEST(QANSystemInfoHelperTest, MemoryReadingFromPageClasses) {
    Harness h;
    h.root.write("proc/meminfo",
                 "MemTotal:        1000 kB\nMemFree:          100 kB\nMemAvailable: 500 kB\n"
                 "Active:           300 kB\nInactive:         200 kB\nAnonPages:        250 kB\n"
                 "Active(file):     120 kB\nInactive(file):    80 kB\nUnevictable:       10 kB\n"
                 "SUnreclaim:        20 kB\nKernelStack:        5 kB\nPageTables:        15 kB\n"
                 "Zswap:             40 kB\n");
    auto memory = h.helper->getMemoryInfo();
    EXPECT_EQ(memory.total, 1000u * 1024);
    EXPECT_EQ(memory.freeMemory, 100u * 1024);
    EXPECT_EQ(memory.wiredMemory, 50u * 1024);
    EXPECT_EQ(memory.compressedMemory, 40u * 1024);
    EXPECT_EQ(memory.externalMemory, 200u * 1024);
    EXPECT_EQ(memory.internalMemory, 250u * 1024);
    EXPECT_EQ(memory.appMemory, 250u * 1024);
    EXPECT_EQ(memory.used, 340u * 1024);
    EXPECT_EQ(memory.available, 300u * 1024);
    EXPECT_EQ(memory.stressNgAvailable, 660u * 1024);
    EXPECT_DOUBLE_EQ(memory.availablePercentage, 30);
    EXPECT_DOUBLE_EQ(memory.usedPercentage, 34);
    EXPECT_EQ(memory.memoryPressure, 25);
    EXPECT_FALSE(h.helper->isMemoryUnderPressure());
    EXPECT_EQ(h.helper->getAvailableMemory(), 300u * 1024);
}

TEST(QANSystemInfoHelperTest, MemoryFallsBackToTheCoreReadingWithoutPageClasses) {
    Harness h;
    h.root.write("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 250 kB\n");
    auto memory = h.helper->getMemoryInfo();
    EXPECT_EQ(memory.total, 1000u * 1024);
    EXPECT_EQ(memory.used, 750u * 1024);
    EXPECT_EQ(memory.available, 250u * 1024);
    EXPECT_EQ(memory.freeMemory, 250u * 1024);
    EXPECT_DOUBLE_EQ(memory.usedPercentage, 75);
    EXPECT_EQ(memory.memoryPressure, 0);
    EXPECT_EQ(memory.activeMemory, 0u);
}

TEST(QANSystemInfoHelperTest, DiskFreeSpaceFromTheVolumeOrTheCoreFigures) {
    struct Case {
        const char* name;
        std::optional<VolumeStats> helperVolume;
        VolumeStats coreVolume;
        uint64_t accurate, free, used;
    };
    const std::vector<Case> cases = {
        {"user-available space",
         VolumeStats{1, 1000, 300, 200},
         {1, 1000, 300, 200},
         200,
         200,
         800},
        {"nothing available: core figures",
         VolumeStats{1, 1000, 300, 0},
         {1, 1000, 300, 0},
         0,
         300,
         700},
        {"volume unreadable: core figures", std::nullopt, {1, 1000, 300, 200}, 0, 300, 700},
        {"available above the core total keeps core used",
         VolumeStats{1, 5000, 3000, 2000},
         {1, 1000, 300, 200},
         2000,
         2000,
         700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoot root;
        auto source = root.source();
        source.rootVolume = [volume = c.coreVolume] { return volume; };
        SystemInfo system(source);
        QANSystemInfoHelper::Environment env;
        env.systemInfo = &system;
        env.rootVolume = [volume = c.helperVolume] { return volume; };
        env.marketingNameLookup = [] { return std::string(); };
        QANSystemInfoHelper helper(std::move(env));
        EXPECT_EQ(helper.getAccurateFreeSpace(), c.accurate);
        auto disk = helper.getDiskInfo();
        EXPECT_EQ(disk.total, 1000u);
        EXPECT_EQ(disk.free, c.free);
        EXPECT_EQ(disk.used, c.used);
    }
}

TEST(QANSystemInfoHelperTest, StaticFactsAreKeptFromCreation) {
    Harness h;
    EXPECT_EQ(h.helper->getOSVersion(), "Unknown");
    h.root.write("etc/os-release", "VERSION_ID=12\n");
    h.root.write("sys/class/dmi/id/sys_vendor", "Framework\n");
    // Non-empty cached texts and created records stay as they were read first.
    EXPECT_EQ(h.helper->getOSVersion(), "Unknown");
    EXPECT_EQ(h.helper->getMotherboardInfo().manufacturer, "Unknown");
    EXPECT_EQ(h.helper->getCPUInfo().cpuType, "x86_64");
    EXPECT_EQ(h.helper->getBootTimeStamp(), 1700000000);
    EXPECT_EQ(h.helper->getBootTimeUtcMsec(), 1700000000LL * 1000);
}

TEST(QANSystemInfoHelperTest, ZeroProcessorCountIsReadAgain) {
    Harness h;
    EXPECT_EQ(h.helper->getProcessorCount(), 0);
    h.root.write("proc/cpuinfo", "processor : 0\nprocessor : 1\n");
    EXPECT_EQ(h.helper->getProcessorCount(), 2);
    h.root.write("proc/cpuinfo", "processor : 0\n");
    EXPECT_EQ(h.helper->getProcessorCount(), 2);
}

TEST(QANSystemInfoHelperTest, MarketingNameIsLookedUpOncePerProcessEvenConcurrently) {
    Harness h;
    h.marketingName = "  ThinkPad X1 Carbon Gen 9\n";
    std::vector<std::string> names(8);
    std::vector<std::thread> threads;
    for (auto& name : names) threads.emplace_back([&] { name = h.helper->getMacMarketingName(); });
    for (auto& thread : threads) thread.join();
    for (const auto& name : names) EXPECT_EQ(name, "ThinkPad X1 Carbon Gen 9");
    EXPECT_EQ(h.lookups.load(), 1);

    Harness empty;
    EXPECT_EQ(empty.helper->getMacMarketingName(), "");
    empty.marketingName = "Later";
    EXPECT_EQ(empty.helper->getMacMarketingName(), "");
    EXPECT_EQ(empty.lookups.load(), 1);
}

struct AndroidOutcome {
    std::optional<nlohmann::json> info;
    std::optional<QANError> error;
};

AndroidOutcome askDiskInfo(Harness& h, const std::string& target) {
    AndroidOutcome outcome;
    h.helper->getAndroidDiskInfoFromProcess(
        target, [&](const nlohmann::json& info) { outcome.info = info; },
        [&](const QANError& error) { outcome.error = error; });
    // Callbacks wait for the main queue.
    EXPECT_FALSE(outcome.info || outcome.error);
    qan::dispatch::mainLoop().runUntilIdle();
    return outcome;
}

TEST(QANSystemInfoHelperTest, AndroidDiskInfoOutcomes) {
    struct Case {
        const char* name;
        std::string target;
        std::optional<nlohmann::json> answer;
        std::optional<QANError> error;
        std::optional<nlohmann::json> expectedInfo;
        std::string expectedError;
        bool sends;
    };
    const std::vector<Case> cases = {
        {"sizes as received", "engine",
         nlohmann::json{{"totalSize", "64000"}, {"availableSize", "1200"}, {"other", "x"}},
         std::nullopt, nlohmann::json{{"totalSize", "64000"}, {"availableSize", "1200"}}, "", true},
        {"zero total becomes 1", "engine",
         nlohmann::json{{"totalSize", "0"}, {"availableSize", "7"}}, std::nullopt,
         nlohmann::json{{"totalSize", 1}, {"availableSize", "7"}}, "", true},
        {"absent keys stay absent", "engine", nlohmann::json::object(), std::nullopt,
         nlohmann::json::object(), "", true},
        {"ipc error passes through", "engine", std::nullopt,
         QANError{"SocketErrorDomain", -1004, "timeout"}, std::nullopt, "timeout", true},
        {"no dictionary", "engine", std::nullopt, std::nullopt, std::nullopt, "响应数据为空", true},
        {"empty target sends nothing", "", std::nullopt, std::nullopt, std::nullopt,
         "进程名称不能为空", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.answer = c.answer;
        h.error = c.error;
        auto outcome = askDiskInfo(h, c.target);
        EXPECT_EQ(outcome.info, c.expectedInfo);
        EXPECT_EQ(outcome.error ? outcome.error->message : "", c.expectedError);
        if (outcome.error && !c.error) {
            EXPECT_EQ(outcome.error->domain, "QANSystemInfoHelper");
            EXPECT_EQ(outcome.error->code, -1);
        }
        if (c.sends) {
            EXPECT_EQ(h.sent,
                      std::vector<std::string>{"getAndroidDiskInfo|QANSystemInfoHelper|engine"});
        } else {
            EXPECT_TRUE(h.sent.empty());
        }
    }
}

TEST(QANSystemInfoHelperTest, AndroidFreeSize) {
    struct Case {
        const char* name;
        nlohmann::json answer;
        std::optional<uint64_t> bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"decimal text", {{"availableSize", "5368709120"}}, 5368709120ULL, ""},
        {"number", {{"availableSize", 42}}, 42, ""},
        {"zero corrected to 1", {{"availableSize", "0"}}, 1, ""},
        {"missing", {{"totalSize", "10"}}, std::nullopt, "availableSize字段不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.answer = c.answer;
        std::optional<uint64_t> bytes;
        std::optional<QANError> error;
        h.helper->getAndroidFreeSizeFromProcess(
            "engine", [&](uint64_t value) { bytes = value; },
            [&](const QANError& e) { error = e; });
        qan::dispatch::mainLoop().runUntilIdle();
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(error ? error->message : "", c.error);
    }
}

TEST(QANSystemInfoHelperTest, SharedInstanceReadsTheRunningMachine) {
    auto& helper = QANSystemInfoHelper::sharedInstance();
    EXPECT_GT(helper.getProcessorCount(), 0);
    EXPECT_GT(helper.getMemoryInfo().total, 0u);
    EXPECT_EQ(&helper, &QANSystemInfoHelper::sharedInstance());
}

}  // namespace

namespace {

TEST(QANSystemInfoHelperTest, MarketingNameFromTheFirmwareProductName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Framework Laptop 13 (AMD Ryzen 7040Series)",
         "Framework Laptop 13 (AMD Ryzen 7040Series)"},
        {"To Be Filled By O.E.M.", ""},
        {"System Product Name", ""},
        {"Default string", ""},
        {"", ""},
    };
    for (const auto& [product, name] : cases) {
        FakeRoot root;
        if (!product.empty()) root.write("sys/class/dmi/id/product_name", product + "\n");
        SystemInfo system(root.source());
        QANSystemInfoHelper::Environment env;
        env.systemInfo = &system;
        QANSystemInfoHelper helper(std::move(env));
        EXPECT_EQ(helper.getMacMarketingName(), name) << product;
    }
}

}  // namespace
