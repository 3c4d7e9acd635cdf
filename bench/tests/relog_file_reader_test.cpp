#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/relog_file_reader.h"
#include "qan/testsupport/test_root.h"
#include "tarn/comm/autobuffer.h"
#include "tarn/log/log_zlib_buffer.h"
#include "tarn/log/log_zstd_buffer.h"
#include "tarn/log/secp256k1.h"

namespace qan::bench {
namespace {

constexpr size_t kRegionLen = 153600;

struct ReaderCase {
    const char* name;
    bool zstd;
    bool keyed;
};

class RelogFileReaderTest : public ::testing::TestWithParam<ReaderCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tarn::log::Secp256k1MakeKey(server_public_, server_private_));
        for (uint8_t byte : server_public_) {
            static const char kDigits[] = "0123456789abcdef";
            server_key_ += kDigits[byte >> 4];
            server_key_ += kDigits[byte & 0x0f];
        }
    }

    std::unique_ptr<LogBaseBuffer> makeBuffer(std::vector<char>& region, bool zstd, bool keyed) {
        const char* key = keyed ? server_key_.c_str() : nullptr;
        if (zstd) {
            return std::make_unique<LogZstdBuffer>(region.data(), region.size(), true, key, 3);
        }
        return std::make_unique<LogZlibBuffer>(region.data(), region.size(), true, key);
    }

    // Two async blocks and one sync block, with damaged bytes before and between them, as the
    // appender leaves them after a torn write; returns the text the blocks hold.
    std::string writeFile(const std::filesystem::path& path, bool zstd, bool keyed) {
        std::vector<char> region(kRegionLen, 0);
        auto buffer = makeBuffer(region, zstd, keyed);
        AutoBuffer first;
        AutoBuffer second;
        std::string expected;
        for (int i = 0; i < 600; ++i) {
            const std::string line = "[I][x] qbench record " + std::to_string(i) + "\n";
            expected += line;
            EXPECT_TRUE(buffer->Write(line.data(), line.size()));
            if (i == 299) {
                buffer->Flush(first);
            }
        }
        buffer->Flush(second);
        const std::string tip = "a sync tip\n";
        EXPECT_TRUE(buffer->Write(tip.data(), tip.size(), second));
        expected += tip;

        std::ofstream out(path, std::ios::binary);
        out.write("\x07garbage", 8);
        out.write(static_cast<const char*>(first.Ptr()),
                  static_cast<std::streamsize>(first.Length()));
        out.write("\x09\x01\x02", 3);
        out.write(static_cast<const char*>(second.Ptr()),
                  static_cast<std::streamsize>(second.Length()));
        return expected;
    }

    testsupport::TestRoot root_;
    uint8_t server_public_[tarn::log::kSecp256k1PublicKeyLen] = {};
    uint8_t server_private_[tarn::log::kSecp256k1PrivateKeyLen] = {};
    std::string server_key_;
};

TEST_P(RelogFileReaderTest, ReadsBackEveryRecordAcrossDamagedBytes) {
    const auto& param = GetParam();
    const auto path = root_.path() / "a.relog";
    const std::string expected = writeFile(path, param.zstd, param.keyed);

    std::string text;
    ASSERT_TRUE(ReadRelogFile(path, param.keyed ? server_private_ : nullptr, text));
    EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RelogFileReaderTest,
                         ::testing::Values(ReaderCase{"zlib", false, false},
                                           ReaderCase{"zlib_keyed", false, true},
                                           ReaderCase{"zstd", true, false},
                                           ReaderCase{"zstd_keyed", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelogFileReaderTest, KeyedBlocksWithoutThePrivateKeyAreReportedUnreadable) {
    const auto path = root_.path() / "keyed.relog";
    writeFile(path, false, true);

    std::string text;
    EXPECT_FALSE(ReadRelogFile(path, nullptr, text));
}

TEST_F(RelogFileReaderTest, MissingFileIsReportedUnreadable) {
    std::string text;
    EXPECT_FALSE(ReadRelogFile(root_.path() / "none.relog", nullptr, text));
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace qan::bench
