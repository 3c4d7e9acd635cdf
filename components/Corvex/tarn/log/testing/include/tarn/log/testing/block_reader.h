#pragma once
// Test-side decoder of relog files: splits a file into blocks, deciphers keyed async payloads
// with a server private key and inflates / decompresses them, the way a log collector does.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarn::log::testing {

struct DecodedBlock {
    size_t offset = 0;
    uint8_t magic = 0;
    uint16_t sequence = 0;
    int8_t begin_hour = 0;
    int8_t end_hour = 0;
    uint32_t length = 0;
    std::array<uint8_t, 64> client_key{};
    std::string text;  // decoded payload
};

struct ServerKey {
    std::array<uint8_t, 64> public_key{};
    std::array<uint8_t, 32> private_key{};
    std::string public_hex;  // 128 hex digits, what the appender is configured with
};

ServerKey MakeServerKey();

// Every valid block of `data` (garbage between blocks is skipped byte by byte). Keyed async
// payloads are deciphered with `key`; without one they fail to decode (text stays empty).
std::vector<DecodedBlock> DecodeBlocks(const std::string& data,
                                       const std::optional<ServerKey>& key = std::nullopt);

std::string ReadFile(const std::filesystem::path& path);

// The decoded texts of all blocks of all given files, concatenated.
std::string DecodeFiles(const std::vector<std::filesystem::path>& paths,
                        const std::optional<ServerKey>& key = std::nullopt);

// The ".relog" files of dir, sorted by name.
std::vector<std::filesystem::path> LogFilesIn(const std::filesystem::path& dir);

// The decoded text of every ".relog" file of dir.
std::string DecodeDir(const std::filesystem::path& dir,
                      const std::optional<ServerKey>& key = std::nullopt);

}  // namespace tarn::log::testing
