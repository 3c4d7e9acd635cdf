#include "tessel/TesselBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "TestBytes.h"

namespace tessel {
namespace {

using testing::patternBytes;
using testing::toBytes;

TEST(TesselBuffer, CopiesUpTo24BytesInline) {
    struct Case {
        size_t length;
        bool small;
    };
    for (const Case& c :
         {Case{0, true}, Case{1, true}, Case{24, true}, Case{25, false}, Case{1000, false}}) {
        SCOPED_TRACE(c.length);
        const auto bytes = patternBytes(c.length);
        TesselBuffer copy(bytes.data(), bytes.size());
        EXPECT_EQ(copy.isSmall(), c.small);
        EXPECT_FALSE(copy.isNoCopy());
        EXPECT_EQ(toBytes(copy), bytes);
        if (c.length > 0) {
            EXPECT_NE(copy.getPtr(), bytes.data());
        }
        TesselBuffer sized(c.length);
        EXPECT_EQ(sized.isSmall(), c.small);
        EXPECT_EQ(sized.length(), c.length);
    }
}

TEST(TesselBuffer, NoCopyRefersToTheSourceBytes) {
    const auto bytes = patternBytes(5);
    TesselBuffer view(bytes.data(), bytes.size(), TesselBufferNoCopy);
    EXPECT_FALSE(view.isSmall());
    EXPECT_TRUE(view.isNoCopy());
    EXPECT_EQ(view.getPtr(), bytes.data());
    EXPECT_EQ(view, TesselBuffer(bytes.data(), bytes.size()));
}

TEST(TesselBuffer, MoveHandsOverAndEmptiesTheSource) {
    for (size_t length : {size_t{10}, size_t{100}}) {
        SCOPED_TRACE(length);
        const auto bytes = patternBytes(length);
        TesselBuffer source(bytes.data(), bytes.size());
        const void* heap = source.isSmall() ? nullptr : source.getPtr();
        TesselBuffer target(std::move(source));
        EXPECT_EQ(toBytes(target), bytes);
        EXPECT_EQ(source.length(), 0u);
        EXPECT_TRUE(source.isSmall());
        if (heap != nullptr) {
            EXPECT_EQ(target.getPtr(), heap);
        }

        TesselBuffer assigned(3);
        assigned = std::move(target);
        EXPECT_EQ(toBytes(assigned), bytes);
        EXPECT_EQ(target.length(), 0u);
    }
}

TEST(TesselBuffer, MoveWithLimitKeepsAtMostThatMany) {
    struct Case {
        size_t length;
        size_t limit;
        size_t kept;
    };
    for (const Case& c : {Case{10, 4, 4}, Case{100, 40, 40}, Case{100, 200, 100}}) {
        const auto bytes = patternBytes(c.length);
        TesselBuffer limited(TesselBuffer(bytes.data(), bytes.size()), c.limit);
        ASSERT_EQ(limited.length(), c.kept);
        EXPECT_EQ(std::memcmp(limited.getPtr(), bytes.data(), c.kept), 0);
    }
}

TEST(TesselBuffer, DetachForgetsWithoutFreeing) {
    const auto bytes = patternBytes(64);
    TesselBuffer owner(bytes.data(), bytes.size());
    void* heap = owner.getPtr();
    owner.detach();
    EXPECT_EQ(owner.length(), 0u);
    std::free(heap);  // the caller took the bytes over
}

TEST(TesselBuffer, EqualityComparesBytes) {
    const auto a = patternBytes(30, 1);
    const auto b = patternBytes(30, 2);
    EXPECT_EQ(TesselBuffer(a.data(), a.size()), TesselBuffer(a.data(), a.size()));
    EXPECT_FALSE(TesselBuffer(a.data(), a.size()) == TesselBuffer(b.data(), b.size()));
    EXPECT_FALSE(TesselBuffer(a.data(), 29) == TesselBuffer(a.data(), 30));
}

}  // namespace
}  // namespace tessel
