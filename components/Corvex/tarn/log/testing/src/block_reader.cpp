#include "tarn/log/testing/block_reader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <zlib.h>
#include <zstd.h>

#include "tarn/log/log_block_format.h"
#include "tarn/log/secp256k1.h"
#include "tarn/log/tea.h"

namespace tarn::log::testing {
namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsKeyedAsync(uint8_t magic) {
    return magic == kMagicZlibAsyncKeyed || magic == kMagicZstdAsyncKeyed;
}

bool IsZlibAsync(uint8_t magic) {
    return magic == kMagicZlibAsyncKeyed || magic == kMagicZlibAsyncPlain;
}

bool IsZstdAsync(uint8_t magic) {
    return magic == kMagicZstdAsyncKeyed || magic == kMagicZstdAsyncPlain;
}

std::string Inflate(const std::string& in) {
    z_stream zs{};
    if (inflateInit2(&zs, kDeflateWindowBits) != Z_OK) return {};
    std::string out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = uInt(in.size());
    char chunk[4096];
    int ret = Z_OK;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof(chunk);
        ret = inflate(&zs, Z_SYNC_FLUSH);
        out.append(chunk, sizeof(chunk) - zs.avail_out);
    } while (ret == Z_OK && (zs.avail_in > 0 || zs.avail_out == 0));
    inflateEnd(&zs);
    return out;
}

std::string Decompress(const std::string& in) {
    ZSTD_DStream* ds = ZSTD_createDStream();
    std::string out;
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    char chunk[4096];
    while (true) {
        ZSTD_outBuffer output{chunk, sizeof(chunk), 0};
        size_t ret = ZSTD_decompressStream(ds, &output, &input);
        out.append(chunk, output.pos);
        if (ZSTD_isError(ret)) break;
        if (input.pos == input.size && output.pos < output.size) break;
    }
    ZSTD_freeDStream(ds);
    return out;
}

bool Decipher(std::string& payload, const uint8_t client_key[64], const ServerKey& key) {
    uint8_t secret[32];
    if (!Secp256k1SharedSecret(client_key, key.private_key.data(), secret)) return false;
    uint32_t tea[4];
    TeaKeyFromBytes(secret, tea);
    for (size_t i = 0; i + kTeaUnitLen <= payload.size(); i += kTeaUnitLen) {
        TeaDecryptUnit(reinterpret_cast<uint8_t*>(payload.data() + i), tea);
    }
    return true;
}

}  // namespace

ServerKey MakeServerKey() {
    ServerKey key;
    if (!Secp256k1MakeKey(key.public_key.data(), key.private_key.data())) return key;
    static const char kHex[] = "0123456789abcdef";
    for (uint8_t b : key.public_key) {
        key.public_hex += kHex[b >> 4];
        key.public_hex += kHex[b & 0xF];
    }
    return key;
}

std::vector<DecodedBlock> DecodeBlocks(const std::string& data,
                                       const std::optional<ServerKey>& key) {
    std::vector<DecodedBlock> blocks;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    size_t pos = 0;
    while (pos + kHeaderLen + kTailerLen <= data.size()) {
        const uint8_t* h = bytes + pos;
        uint32_t len = Le32(h + kLengthOffset);
        if (!IsValidMagic(h[kMagicOffset]) || pos + kHeaderLen + len + kTailerLen > data.size() ||
            h[kHeaderLen + len] != kMagicEnd) {
            ++pos;
            continue;
        }
        DecodedBlock b;
        b.offset = pos;
        b.magic = h[kMagicOffset];
        b.sequence = uint16_t(h[kSequenceOffset] | h[kSequenceOffset + 1] << 8);
        b.begin_hour = int8_t(h[kBeginHourOffset]);
        b.end_hour = int8_t(h[kEndHourOffset]);
        b.length = len;
        std::copy(h + kClientKeyOffset, h + kClientKeyOffset + kClientKeyLen, b.client_key.begin());
        std::string payload(reinterpret_cast<const char*>(h + kHeaderLen), len);
        bool readable = true;
        if (IsKeyedAsync(b.magic)) {
            readable = key && Decipher(payload, b.client_key.data(), *key);
        }
        if (readable) {
            if (IsZlibAsync(b.magic)) {
                b.text = Inflate(payload);
            } else if (IsZstdAsync(b.magic)) {
                b.text = Decompress(payload);
            } else {
                b.text = payload;
            }
        }
        blocks.push_back(std::move(b));
        pos += kHeaderLen + len + kTailerLen;
    }
    return blocks;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string DecodeFiles(const std::vector<std::filesystem::path>& paths,
                        const std::optional<ServerKey>& key) {
    std::string all;
    for (const auto& p : paths) {
        for (const auto& b : DecodeBlocks(ReadFile(p), key)) all += b.text;
    }
    return all;
}

}  // namespace tarn::log::testing

namespace tarn::log::testing {

std::vector<std::filesystem::path> LogFilesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".relog") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string DecodeDir(const std::filesystem::path& dir, const std::optional<ServerKey>& key) {
    return DecodeFiles(LogFilesIn(dir), key);
}

}  // namespace tarn::log::testing
