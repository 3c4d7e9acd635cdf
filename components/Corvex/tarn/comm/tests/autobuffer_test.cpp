#include "tarn/comm/autobuffer.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include <gtest/gtest.h>

#include "capture_appender.h"

// A failed growth must be observable without the sanitizer aborting the test.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeReports;

std::string Content(const AutoBuffer& buffer) {
    return std::string(static_cast<const char*>(buffer.Ptr()), buffer.Length());
}

class AutoBufferTest : public CaptureTest {
  protected:
    // "0123456789" with the position at 2.
    void FillDigits() {
        buffer_.Write("0123456789", 10);
        buffer_.Seek(2, AutoBuffer::SeekStart);
    }
    AutoBuffer buffer_;
};

TEST_F(AutoBufferTest, GrowsInWholeUnitsWithZeroedTail) {
    struct Case {
        size_t unit;
        size_t written;
        size_t capacity;
    };
    const Case cases[] = {{128, 1, 128}, {128, 128, 128}, {128, 129, 256}, {16, 17, 32}};
    for (const Case& c : cases) {
        AutoBuffer buffer(c.unit);
        std::string data(c.written, 'a');
        buffer.Write(data.data(), data.size());
        EXPECT_EQ(buffer.Capacity(), c.capacity) << c.written;
        EXPECT_EQ(buffer.Length(), c.written);
        EXPECT_EQ(buffer.Pos(), static_cast<off_t>(c.written));
        const char* bytes = static_cast<const char*>(buffer.Ptr());
        for (size_t i = c.written; i < buffer.Capacity(); ++i) ASSERT_EQ(bytes[i], 0);
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(AutoBufferTest, MoveShiftsTheContent) {
    struct Case {
        off_t n;
        std::string content;
        off_t pos;
    };
    const Case cases[] = {
        {-3, "3456789", 0}, {-1, "123456789", 1}, {4, std::string(4, '\0') + "0123456789", 6},
        {-20, "", 0},       {0, "0123456789", 2},
    };
    for (const Case& c : cases) {
        AutoBuffer buffer;
        buffer.Write("0123456789", 10);
        buffer.Seek(2, AutoBuffer::SeekStart);
        buffer.Move(c.n);
        EXPECT_EQ(Content(buffer), c.content) << c.n;
        EXPECT_EQ(buffer.Pos(), c.pos) << c.n;
    }
}

TEST_F(AutoBufferTest, SeekClampsToTheContent) {
    FillDigits();
    struct Case {
        off_t offset;
        int origin;
        off_t pos;
    };
    const Case cases[] = {
        {-5, AutoBuffer::SeekStart, 0}, {100, AutoBuffer::SeekEnd, 10},
        {-3, AutoBuffer::SeekEnd, 7},   {-2, AutoBuffer::SeekCurrent, 5},
        {4, AutoBuffer::SeekStart, 4},  {1, 3, 4},
    };
    for (const Case& c : cases) {
        buffer_.Seek(c.offset, static_cast<AutoBuffer::TSeek>(c.origin));
        EXPECT_EQ(buffer_.Pos(), c.pos) << c.offset << " from " << c.origin;
    }
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"[ASSERT(false)]"});
}

TEST_F(AutoBufferTest, ReadsFromAGivenPositionWithoutMovingItsOwn) {
    FillDigits();
    buffer_.Seek(8, AutoBuffer::SeekStart);
    char out[100] = {0};
    EXPECT_EQ(buffer_.Read(off_t{4}, out, sizeof(out)), 6u);
    EXPECT_STREQ(out, "456789");
    EXPECT_EQ(buffer_.Pos(), 8);

    off_t at = 1;
    EXPECT_EQ(buffer_.Read(at, out, 3), 3u);
    EXPECT_EQ(at, 4);
    EXPECT_EQ(buffer_.Read(out, 100), 2u);
    EXPECT_EQ(buffer_.Pos(), 10);

    AutoBuffer into;
    buffer_.Seek(0, AutoBuffer::SeekStart);
    EXPECT_EQ(buffer_.Read(into, 4), 4u);
    EXPECT_EQ(Content(into), "0123");
    EXPECT_EQ(buffer_.Pos(), 4);
}

TEST_F(AutoBufferTest, WritesAtOriginsAndPositions) {
    FillDigits();
    buffer_.Write(AutoBuffer::SeekEnd, "ab", 2);
    buffer_.Write(AutoBuffer::SeekStart, "X", 1);
    buffer_.Write(AutoBuffer::SeekCurrent, "Y", 1);
    EXPECT_EQ(Content(buffer_), "X1Y3456789ab");
    EXPECT_EQ(buffer_.Pos(), 2);

    off_t at = 11;
    buffer_.Write(at, "cd", 2);
    EXPECT_EQ(at, 13);
    EXPECT_EQ(Content(buffer_), "X1Y3456789acd");
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(AutoBufferTest, MisuseIsReportedAndNothingLeavesTheBlock) {
    FillDigits();
    struct Case {
        void (*misuse)(AutoBuffer&);
        const char* report;
        const char* content;
    };
    const Case cases[] = {
        {[](AutoBuffer& b) { b.Write(off_t{-4}, "A", 1); }, "[ASSERT(0 <= _pos)]", "A123456789"},
        {[](AutoBuffer& b) { b.Write(off_t{50}, "B", 1); }, "[ASSERT((size_t)_pos <= Length())]",
         "A123456789B"},
        {[](AutoBuffer& b) { b.Write(static_cast<AutoBuffer::TSeek>(7), "C", 1); },
         "[ASSERT(false)]", "C123456789B"},
        {[](AutoBuffer& b) { b.Write(nullptr, 3); }, "[ASSERT(NULL != _pbuffer || 0 == _len)]",
         "C123456789B"},
        {[](AutoBuffer& b) {
             char out[4];
             EXPECT_EQ(b.Read(off_t{99}, out, sizeof(out)), 0u);
         },
         "[ASSERT((size_t)_pos <= Length())]", "C123456789B"},
        {[](AutoBuffer& b) { EXPECT_EQ(b.Read(off_t{0}, static_cast<void*>(nullptr), 4), 0u); },
         "[ASSERT(NULL != _pbuffer)]", "C123456789B"},
    };
    for (const Case& c : cases) {
        c.misuse(buffer_);
        EXPECT_EQ(TakeReports(), std::vector<std::string>{c.report});
        EXPECT_EQ(Content(buffer_), c.content);
    }
}

TEST_F(AutoBufferTest, LengthBeyondCapacityIsCut) {
    FillDigits();
    buffer_.Length(3, buffer_.Capacity() + 100);
    EXPECT_EQ(buffer_.Length(), buffer_.Capacity());
    EXPECT_EQ(buffer_.Pos(), 3);
    buffer_.Length(20, 5);
    EXPECT_EQ(buffer_.Length(), 5u);
    EXPECT_EQ(buffer_.Pos(), 5);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"[ASSERT(_lenght <= Capacity())]",
                                                       "[ASSERT((size_t)_pos <= _lenght)]"}));
}

TEST_F(AutoBufferTest, OwnershipMovesWithAttachAndDetach) {
    void* block = malloc(4);
    memcpy(block, "wxyz", 4);
    AutoBuffer adopted(AutoBuffer::kAdopt, block, 4);
    EXPECT_EQ(Content(adopted), "wxyz");
    EXPECT_EQ(adopted.Capacity(), 4u);

    AutoBuffer copied("abc", 3);
    EXPECT_EQ(Content(copied), "abc");
    EXPECT_EQ(copied.Pos(), 0);

    adopted.Attach(copied);
    EXPECT_EQ(Content(adopted), "abc");
    EXPECT_EQ(copied.Length(), 0u);
    EXPECT_EQ(copied.Ptr(), nullptr);

    size_t len = 0;
    void* detached = adopted.Detach(&len);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(adopted.Capacity(), 0u);
    free(detached);
}

TEST_F(AutoBufferTest, LargeRequestsAreReportedButServed) {
    const size_t big = 50 * 1024 * 1024 + 1;
    buffer_.AllocWrite(big);
    EXPECT_GE(buffer_.Capacity(), big);
    EXPECT_EQ(buffer_.Length(), big);
    EXPECT_EQ(TakeReports(),
              std::vector<std::string>{"[ASSERT(_len <= 50 * 1024 * 1024)]52428801"});
}

TEST_F(AutoBufferTest, FailedGrowthLeavesNoBlockAndWritesNothing) {
    FillDigits();
    buffer_.AddCapacity(SIZE_MAX / 2);
    EXPECT_EQ(buffer_.Capacity(), 0u);
    EXPECT_EQ(buffer_.Length(), 0u);
    auto reports = TakeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().rfind("[ASSERT(p)]_len=", 0), 0u);

    buffer_.Write("ok", 2);
    EXPECT_EQ(Content(buffer_), "ok");
}

}  // namespace
