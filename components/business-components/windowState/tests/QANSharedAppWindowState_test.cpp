// The shared window-state object: its layout, slots, names, damaged objects, and processes
// claiming slots at the same moment.

#include "KestromWindowState/QANSharedAppWindowState.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "SharedAppWindowStateFormat.h"
#include "qan/process/run.h"

namespace {

using namespace kestrom::windowstate;
using State = QANSharedAppWindowState;

int64_t nowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

class SharedAppWindowState : public testing::Test {
  protected:
    void SetUp() override {
        static int round = 0;
        identifier_ = "kestrom-test-" + std::to_string(::getpid()) + "-" + std::to_string(++round);
        name_ = State::sharedMemoryNameForIdentifier(identifier_);
    }
    void TearDown() override {
        // The product never removes the object; each test removes its own.
        if (raw_) ::munmap(raw_, kObjectSize);
        ::shm_unlink(name_.c_str());
    }

    // The object's bytes as another program maps them (after set-up made it).
    unsigned char* raw() {
        if (raw_) return raw_;
        const int fd = ::shm_open(name_.c_str(), O_RDWR, 0600);
        if (fd < 0) return nullptr;
        void* mapped = ::mmap(nullptr, kObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        raw_ = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
        return raw_;
    }
    int32_t& count() { return *reinterpret_cast<int32_t*>(raw() + kCountOffset); }

    // Runs one claimer process per package, all starting at the same moment; the index each
    // got (-3 when a claimer did not report).
    std::vector<int32_t> race(const std::string& mode, const std::vector<std::string>& packages) {
        const std::string gate = "/tmp/" + identifier_ + ".gate";
        ::unlink(gate.c_str());
        std::vector<std::future<qan::process::RunResult>> claimers;
        for (const auto& package : packages) {
            claimers.push_back(std::async(std::launch::async, [this, gate, mode, package] {
                return qan::process::run({WINDOW_STATE_CLAIMER, identifier_, gate, mode, package},
                                         {.out = qan::process::Output::Capture},
                                         std::chrono::seconds(30));
            }));
        }
        ::usleep(300000);  // every claimer waits at the gate
        std::FILE* opened = std::fopen(gate.c_str(), "w");
        if (opened) std::fclose(opened);
        std::vector<int32_t> indexes;
        for (auto& claimer : claimers) {
            const qan::process::RunResult result = claimer.get();
            indexes.push_back(result.launched && !result.timedOut && !result.out.empty()
                                  ? std::stoi(result.out)
                                  : -3);
        }
        ::unlink(gate.c_str());
        return indexes;
    }
    static std::vector<std::string> packages(const std::string& prefix, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
        return names;
    }

    std::string identifier_;
    std::string name_;
    unsigned char* raw_ = nullptr;
};

TEST_F(SharedAppWindowState, ANewObjectIsZeroedAndASecondProcessKeepsIt) {
    State first;
    ASSERT_TRUE(first.setupWithIdentifier(identifier_));
    EXPECT_EQ(first.sharedMemoryName(), "/qan_shared_" + identifier_);
    struct stat info {};
    const int fd = ::shm_open(name_.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    EXPECT_EQ(info.st_size, 1536);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (std::size_t i = 0; i < kObjectSize; ++i) ASSERT_EQ(raw()[i], 0) << "byte " << i;

    first.setScreenState(State::kFullScreen, "com.velmora.qanmac");
    State second;
    ASSERT_TRUE(second.setupWithIdentifier(identifier_));
    EXPECT_EQ(second.screenStateForPackage("com.velmora.qanmac"), State::kFullScreen);
    EXPECT_EQ(second.appCount(), 1);
    EXPECT_TRUE(second.setupWithIdentifier(identifier_)) << "set up already";

    // The bytes as the format gives them.
    const unsigned char* slot = raw() + kSlotsOffset;
    EXPECT_STREQ(reinterpret_cast<const char*>(slot), "com.velmora.qanmac");
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(slot + kScreenStateOffset), 2);
    EXPECT_EQ(slot[kDeletedOffset], 0);
}

TEST_F(SharedAppWindowState, StatesAndTheirTimes) {
    State state;
    ASSERT_TRUE(state.setupWithIdentifier(identifier_));
    const int64_t before = nowMicroseconds();
    state.setScreenState(State::kMinimised, "com.example.a");
    state.setOnActiveSpace(true, "com.example.a");
    const int64_t after = nowMicroseconds();
    const auto snapshot = state.appStateSnapshotForPackage("com.example.a");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->screenState(), State::kMinimised);
    EXPECT_TRUE(snapshot->isOnActiveSpace());
    EXPECT_GE(snapshot->lastUpdateTimestamp(), before);
    EXPECT_LE(snapshot->lastUpdateTimestamp(), after);
    EXPECT_EQ(snapshot->description(),
              "<QANAppStateSnapshot: com.example.a screenState=1 isOnActiveSpace=1 timestamp=" +
                  std::to_string(snapshot->lastUpdateTimestamp()) + ">");
    // Readers take any non-zero value as true.
    *reinterpret_cast<int32_t*>(raw() + kSlotsOffset + kOnActiveSpaceOffset) = 7;
    EXPECT_TRUE(state.isOnActiveSpaceForPackage("com.example.a"));
    EXPECT_EQ(state.screenStateForPackage("com.example.none"), 0);
    EXPECT_FALSE(state.appStateSnapshotForPackage(""));
    EXPECT_EQ(state.findOrCreateAppIndex("", true), -1);
}

TEST_F(SharedAppWindowState, TenSlotsThenReuseKeepsTheOldNumbersUntilWritten) {
    State state;
    ASSERT_TRUE(state.setupWithIdentifier(identifier_));
    for (int i = 0; i < 10; ++i) state.setScreenState(i % 3, "com.example." + std::to_string(i));
    EXPECT_EQ(state.findOrCreateAppIndex("com.example.eleventh", true), -1);
    EXPECT_EQ(state.appCount(), 10);

    EXPECT_EQ(state.removeStateForPackage("com.example.4"), State::RemoveOutcome::Removed);
    EXPECT_EQ(state.removeStateForPackage("com.example.4"), State::RemoveOutcome::NotFound);
    EXPECT_EQ(state.appCount(), 10) << "a deleted slot stays counted";
    EXPECT_EQ(state.allPackageNames().size(), 9u);

    EXPECT_EQ(state.findOrCreateAppIndex("com.example.eleventh", true), 4);
    EXPECT_EQ(state.screenStateForPackage("com.example.eleventh"), 4 % 3)
        << "the previous package's values until written";
    state.setScreenState(State::kHiddenByEngine, "com.example.eleventh");
    EXPECT_EQ(state.screenStateForPackage("com.example.eleventh"), State::kHiddenByEngine);

    state.clearAllStates();
    EXPECT_EQ(state.appCount(), 0);
    EXPECT_TRUE(state.allPackageNames().empty());
}

TEST_F(SharedAppWindowState, NamesAreCutToWholeCharactersWithin127Bytes) {
    std::string chinese;
    for (int i = 0; i < 50; ++i) chinese += "中";  // 3 bytes each
    struct Case {
        std::string given;
        std::size_t storedBytes;
    } const cases[] = {
        {std::string(200, 'a'), 127}, {std::string(127, 'b'), 127}, {chinese, 126},
        {"x" + chinese, 127},         {"xy" + chinese, 125},
    };
    State state;
    ASSERT_TRUE(state.setupWithIdentifier(identifier_));
    for (const auto& c : cases) {
        const std::string stored = State::storedPackageName(c.given);
        EXPECT_EQ(stored.size(), c.storedBytes) << c.given;
        EXPECT_EQ(c.given.compare(0, stored.size(), stored), 0);
        state.setScreenState(State::kFullScreen, c.given);
        EXPECT_EQ(state.screenStateForPackage(c.given), State::kFullScreen) << c.given;
        EXPECT_EQ(state.screenStateForPackage(stored), State::kFullScreen) << "by its stored form";
    }
}

TEST_F(SharedAppWindowState, NothingHappensUntilSetUp) {
    State state;
    state.setScreenState(State::kFullScreen, "com.example.a");
    EXPECT_EQ(state.screenStateForPackage("com.example.a"), 0);
    EXPECT_FALSE(state.appStateSnapshotForPackage("com.example.a"));
    EXPECT_EQ(state.appCount(), 0);
    EXPECT_TRUE(state.allPackageNames().empty());
    EXPECT_EQ(state.removeStateForPackage("com.example.a"), State::RemoveOutcome::NotSetUp);
}

TEST_F(SharedAppWindowState, ObjectsThatCannotBeUsedAreRefused) {
    State tooLong;
    EXPECT_FALSE(tooLong.setupWithIdentifier(std::string(300, 'x')));
    EXPECT_EQ(tooLong.sharedMemoryName(), "/qan_shared_" + std::string(300, 'x'));

    const int fd = ::shm_open(name_.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 100), 0);
    State wrongSize;
    EXPECT_FALSE(wrongSize.setupWithIdentifier(identifier_));
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    EXPECT_EQ(info.st_size, 100) << "left as it was";
    EXPECT_FALSE(wrongSize.isSetUp());
}

TEST_F(SharedAppWindowState, ADamagedCountStaysWithinTheTenSlots) {
    State state;
    ASSERT_TRUE(state.setupWithIdentifier(identifier_));
    state.setScreenState(State::kFullScreen, "com.example.a");
    count() = 57;
    EXPECT_EQ(state.allPackageNames(), std::vector<std::string>{"com.example.a"});
    EXPECT_EQ(state.screenStateForPackage("com.example.a"), State::kFullScreen);
    EXPECT_EQ(state.findOrCreateAppIndex("com.example.b", true), -1);
    EXPECT_EQ(count(), 57) << "the claim was undone";

    state.clearAllStates();
    count() = -3;
    EXPECT_EQ(state.findOrCreateAppIndex("com.example.b", true), 0);
    EXPECT_EQ(count(), 1);
}

TEST_F(SharedAppWindowState, ProcessesClaimingAtOnceNeverShareASlot) {
    State parent;
    ASSERT_TRUE(parent.setupWithIdentifier(identifier_));
    const auto indexes = race("claim", packages("com.example.p", 12));
    std::set<int32_t> taken;
    int refused = 0;
    for (int32_t index : indexes) {
        ASSERT_GE(index, -1) << "a child did not report";
        if (index < 0) {
            ++refused;
        } else {
            EXPECT_TRUE(taken.insert(index).second) << "slot " << index << " given twice";
        }
    }
    EXPECT_EQ(taken.size(), 10u);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(parent.appCount(), 10) << "the refused claims were undone";
    EXPECT_EQ(parent.allPackageNames().size(), 10u);
}

TEST_F(SharedAppWindowState, ProcessesReusingDeletedSlotsAtOnceNeverShareOne) {
    State parent;
    ASSERT_TRUE(parent.setupWithIdentifier(identifier_));
    for (const auto& name : packages("com.example.", 10)) parent.setScreenState(0, name);
    for (int i : {1, 3, 5, 7, 9}) parent.removeStateForPackage("com.example." + std::to_string(i));
    const auto indexes = race("claim", packages("com.example.new", 8));
    std::set<int32_t> taken;
    for (int32_t index : indexes) {
        ASSERT_GE(index, -1) << "a child did not report";
        if (index >= 0) {
            EXPECT_TRUE(taken.insert(index).second) << "slot " << index << " twice";
        }
    }
    EXPECT_EQ(taken, (std::set<int32_t>{1, 3, 5, 7, 9}));
    EXPECT_EQ(parent.appCount(), 10);
    EXPECT_EQ(parent.allPackageNames().size(), 10u);
}

TEST_F(SharedAppWindowState, ThePackageOfManyProcessesIsRemovedWhole) {
    State parent;
    ASSERT_TRUE(parent.setupWithIdentifier(identifier_));
    const auto indexes = race("state", std::vector<std::string>(6, "com.example.same"));
    for (int32_t index : indexes) EXPECT_GE(index, 0);
    EXPECT_EQ(parent.screenStateForPackage("com.example.same"), State::kFullScreen);
    EXPECT_EQ(parent.removeStateForPackage("com.example.same"), State::RemoveOutcome::Removed);
    EXPECT_FALSE(parent.appStateSnapshotForPackage("com.example.same"));
    EXPECT_TRUE(parent.allPackageNames().empty());
}

}  // namespace
