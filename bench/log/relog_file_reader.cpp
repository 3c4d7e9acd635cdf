#include "relog_file_reader.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <zlib.h>
#include <zstd.h>

#include "tarn/log/log_block_format.h"
#include "tarn/log/secp256k1.h"
#include "tarn/log/tea.h"

namespace qan::bench {
namespace {

using tarn::log::kHeaderLen;
using tarn::log::kTailerLen;

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool IsSync(uint8_t magic) {
    return magic == tarn::log::kMagicZlibSyncKeyed || magic == tarn::log::kMagicZlibSyncPlain ||
           magic == tarn::log::kMagicZstdSyncKeyed || magic == tarn::log::kMagicZstdSyncPlain;
}

// The payload of a keyed block, its complete 8-byte units deciphered; the tail stays in clear.
bool Decipher(const uint8_t* header, const uint8_t* server_private_key,
              std::vector<uint8_t>& payload) {
    if (server_private_key == nullptr) {
        return false;
    }
    uint8_t secret[tarn::log::kSecp256k1SecretLen];
    if (!tarn::log::Secp256k1SharedSecret(header + tarn::log::kClientKeyOffset, server_private_key,
                                          secret)) {
        return false;
    }
    uint32_t key[4];
    tarn::log::TeaKeyFromBytes(secret, key);
    for (size_t at = 0; at + tarn::log::kTeaUnitLen <= payload.size();
         at += tarn::log::kTeaUnitLen) {
        tarn::log::TeaDecryptUnit(payload.data() + at, key);
    }
    return true;
}

// A raw deflate stream that was sync-flushed after every record and never finished.
bool InflateUnfinished(const std::vector<uint8_t>& payload, std::string& text) {
    z_stream stream{};
    if (inflateInit2(&stream, tarn::log::kDeflateWindowBits) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<Bytef*>(payload.data());
    stream.avail_in = static_cast<uInt>(payload.size());
    bool ok = true;
    char out[65536];
    while (ok) {
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = sizeof out;
        const int rc = inflate(&stream, Z_SYNC_FLUSH);
        text.append(out, sizeof out - stream.avail_out);
        if (rc == Z_STREAM_END || (stream.avail_in == 0 && stream.avail_out != 0)) {
            break;
        }
        ok = rc == Z_OK || (rc == Z_BUF_ERROR && stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return ok;
}

// A zstd stream flushed after every record whose frame was never ended.
bool DecompressUnfinished(const std::vector<uint8_t>& payload, std::string& text) {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (context == nullptr) {
        return false;
    }
    ZSTD_inBuffer input{payload.data(), payload.size(), 0};
    bool ok = true;
    char out[65536];
    while (ok) {
        ZSTD_outBuffer output{out, sizeof out, 0};
        ok = ZSTD_isError(ZSTD_decompressStream(context, &output, &input)) == 0;
        text.append(out, output.pos);
        if (input.pos == input.size && output.pos < output.size) {
            break;  // all input read and nothing held back
        }
    }
    ZSTD_freeDCtx(context);
    return ok;
}

bool IsKeyedAsync(uint8_t magic) {
    return magic == tarn::log::kMagicZlibAsyncKeyed || magic == tarn::log::kMagicZstdAsyncKeyed;
}

}  // namespace

bool ReadRelogFile(const std::filesystem::path& path, const uint8_t* server_private_key,
                   std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    size_t at = 0;
    while (at + kHeaderLen + kTailerLen <= data.size()) {
        const uint8_t* header = data.data() + at;
        const uint8_t magic = header[tarn::log::kMagicOffset];
        const size_t length = ReadLe32(header + tarn::log::kLengthOffset);
        const bool whole = tarn::log::IsValidMagic(magic) &&
                           length <= data.size() - at - kHeaderLen - kTailerLen &&
                           header[kHeaderLen + length] == tarn::log::kMagicEnd;
        if (!whole) {
            ++at;  // resynchronise on the next byte that starts a complete block
            continue;
        }
        std::vector<uint8_t> payload(header + kHeaderLen, header + kHeaderLen + length);
        if (IsSync(magic)) {
            text.append(payload.begin(), payload.end());
        } else {
            if (IsKeyedAsync(magic) && !Decipher(header, server_private_key, payload)) {
                return false;
            }
            const bool zlib = magic == tarn::log::kMagicZlibAsyncPlain ||
                              magic == tarn::log::kMagicZlibAsyncKeyed;
            if (!(zlib ? InflateUnfinished(payload, text) : DecompressUnfinished(payload, text))) {
                return false;
            }
        }
        at += kHeaderLen + length + kTailerLen;
    }
    return true;
}

}  // namespace qan::bench
