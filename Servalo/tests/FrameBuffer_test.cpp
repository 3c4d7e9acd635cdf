#include "Servalo/FrameBuffer.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANSocketClient/frame_format.h"

namespace servalo {
namespace {

using Status = FrameBuffer::Status;

std::string header(uint32_t n) { return piplet::encodeFrameHeader(n); }

struct Case {
    const char* name;
    std::vector<std::string> reads;  // bytes as they arrive
    bool registered;
    std::vector<std::string> frames;  // bodies cut, in order
    Status last;                      // status after the last frame

    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class FrameBufferCases : public ::testing::TestWithParam<Case> {};

TEST_P(FrameBufferCases, CutsFramesUnderTheLimits) {
    const Case& c = GetParam();
    FrameBuffer buffer;
    std::vector<std::string> got;
    Status last = Status::Incomplete;
    for (const auto& bytes : c.reads) {
        buffer.append(bytes.data(), bytes.size());
        for (;;) {
            auto next = buffer.next(c.registered);
            last = next.status;
            if (next.status != Status::Frame) break;
            got.emplace_back(next.body);
        }
        if (last == Status::Refused) break;
    }
    EXPECT_EQ(got, c.frames);
    EXPECT_EQ(last, c.last);
}

const std::string kMiB(1024 * 1024, 'x');

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameBufferCases,
    ::testing::Values(Case{"TwoInOneRead",
                           {header(2) + "ab" + header(3) + "cde"},
                           false,
                           {"ab", "cde"},
                           Status::Incomplete},
                      Case{"SplitOverReads",
                           {header(5).substr(0, 2), header(5).substr(2) + "he", "llo"},
                           false,
                           {"hello"},
                           Status::Incomplete},
                      Case{"ZeroBeforeRegistration", {header(0)}, false, {}, Status::Refused},
                      Case{"ZeroAfterRegistration",
                           {header(0) + header(1) + "a"},
                           true,
                           {"", "a"},
                           Status::Incomplete},
                      Case{"OneMiBBeforeRegistration",
                           {header(1024 * 1024) + kMiB},
                           false,
                           {kMiB},
                           Status::Incomplete},
                      Case{"OverOneMiBBeforeRegistrationRefusedBeforeBody",
                           {header(1024 * 1024 + 1)},
                           false,
                           {},
                           Status::Refused},
                      Case{"TwoMiBAfterRegistration",
                           {header(2 * 1024 * 1024) + kMiB + kMiB},
                           true,
                           {kMiB + kMiB},
                           Status::Incomplete},
                      Case{"OverEightMiBAfterRegistration",
                           {header(8 * 1024 * 1024 + 1)},
                           true,
                           {},
                           Status::Refused},
                      Case{"FrameBeforeARefusedOne",
                           {header(1) + "a" + header(0)},
                           false,
                           {"a"},
                           Status::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameBuffer, LimitFollowsRegistrationBetweenFrames) {
    FrameBuffer buffer;
    std::string bytes = header(1) + "r" + header(2 * 1024 * 1024);
    buffer.append(bytes.data(), bytes.size());
    ASSERT_EQ(buffer.next(false).status, Status::Frame);
    // The first frame registered the connection: the next, larger one now waits for its body.
    auto next = buffer.next(true);
    EXPECT_EQ(next.status, Status::Incomplete);
    EXPECT_EQ(next.announced, 2u * 1024 * 1024);
}

}  // namespace
}  // namespace servalo
