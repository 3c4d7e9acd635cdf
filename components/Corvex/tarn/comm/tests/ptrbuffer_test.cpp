#include "tarn/comm/ptrbuffer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_appender.h"

namespace {

using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeReports;

class PtrBufferTest : public CaptureTest {
  protected:
    char memory_[8] = {0};
    PtrBuffer buffer_{memory_, 0, sizeof(memory_)};
};

TEST_F(PtrBufferTest, WritesNeverPassTheWindow) {
    buffer_.Write("0123456789", 10);
    EXPECT_EQ(buffer_.Length(), 8u);
    EXPECT_EQ(buffer_.Pos(), 8);
    EXPECT_EQ(std::string(memory_, 8), "01234567");

    char out[4];
    EXPECT_EQ(buffer_.Read(out, sizeof(out)), 0u);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"[ASSERT((unsigned int)_nPos < Length())]"});
}

TEST_F(PtrBufferTest, ReadsAndWritesAtGivenPositions) {
    buffer_.Write("abcdef", 6);
    buffer_.Write("XY", 2, 1);
    EXPECT_EQ(buffer_.Pos(), 6);
    char out[8] = {0};
    EXPECT_EQ(buffer_.Read(out, 100, 2), 4u);
    EXPECT_STREQ(out, "Ydef");
    buffer_.Seek(0, PtrBuffer::SeekStart);
    EXPECT_EQ(buffer_.Read(out, 3), 3u);
    EXPECT_EQ(buffer_.Pos(), 3);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(PtrBufferTest, MisuseIsReported) {
    buffer_.Write("abc", 3);
    struct Case {
        void (*misuse)(PtrBuffer&);
        const char* report;
    };
    const Case cases[] = {
        {[](PtrBuffer& b) { b.Write("z", 1, 9); }, "[ASSERT((unsigned int)_nPos <= Length())]"},
        {[](PtrBuffer& b) { b.Write("z", 1, -1); }, "[ASSERT(0 <= _nPos)]"},
        {[](PtrBuffer& b) { b.Write(nullptr, 1); }, "[ASSERT(NULL != _pBuffer)]"},
        {[](PtrBuffer& b) {
             char out[2];
             EXPECT_EQ(b.Read(out, 2, 3), 0u);
         },
         "[ASSERT((unsigned int)_nPos < Length())]"},
        {[](PtrBuffer& b) { b.Seek(0, static_cast<PtrBuffer::TSeek>(3)); }, "[ASSERT(false)]"},
        {[](PtrBuffer& b) { b.Length(2, 100); }, "[ASSERT(_nLenght <= MaxLength())]"},
    };
    for (const Case& c : cases) {
        c.misuse(buffer_);
        EXPECT_EQ(TakeReports(), std::vector<std::string>{c.report});
        EXPECT_LE(buffer_.Length(), buffer_.MaxLength());
        EXPECT_LE(static_cast<size_t>(buffer_.Pos()), buffer_.Length());
    }
    EXPECT_EQ(buffer_.Length(), 8u);
    EXPECT_EQ(buffer_.Pos(), 2);
}

TEST_F(PtrBufferTest, WindowHoldingMoreThanItsSizeIsCut) {
    char memory[4];
    PtrBuffer window(memory, 10, sizeof(memory));
    EXPECT_EQ(window.Length(), 4u);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"[ASSERT(length_ <= max_length_)]"});

    PtrBuffer full(memory, sizeof(memory));
    EXPECT_EQ(full.Length(), 4u);
    EXPECT_EQ(full.MaxLength(), 4u);
    PtrBuffer none;
    EXPECT_EQ(none.MaxLength(), 0u);
    none.Write("a", 1);
    EXPECT_EQ(none.Length(), 0u);
}

}  // namespace
