#include "Crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tessel {
namespace {

// zlib's table-driven CRC runs at about a byte a cycle; a store of a hundred thousand values
// spends as long in it as in everything else its load does. On x86-64 with carry-less
// multiplication, long inputs go through the folding method of Intel's white paper "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ Instruction" (Gopal et al., 2009) instead,
// about ten times faster; zlib takes the tail of fewer than 16 bytes and every short input.
constexpr size_t kFoldMinimum = 64;

#if defined(__x86_64__)

// Folds `length` bytes (at least 64, a multiple of 16) into `crc`, which is the inverted state
// as zlib keeps it internally. Constants of the paper for P = 0x104C11DB7 in the bit-reflected
// domain: k1..k5 are x^(4*128+32), x^(4*128-32), x^(128+32), x^(128-32) and x^64 mod P, each
// reflected in 32 bits and shifted left by one; then P and floor(x^64 / P), reflected in 33 bits.
[[gnu::target("pclmul,sse4.1")]] inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One 128-bit lane folded forward over the distance `k` stands for, then the next data.
[[gnu::target("pclmul,sse4.1")]] inline __m128i fold(__m128i lane, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

[[gnu::target("pclmul,sse4.1")]] uint32_t foldCrc32(uint32_t crc, const uint8_t* buf,
                                                    size_t length) {
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};

    // Four lanes side by side while 64 bytes are left.
    __m128i x1 = _mm_xor_si128(load(buf), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(buf + 16);
    __m128i x3 = load(buf + 32);
    __m128i x4 = load(buf + 48);
    buf += 64;
    length -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    while (length >= 64) {
        x1 = fold(x1, k, load(buf));
        x2 = fold(x2, k, load(buf + 16));
        x3 = fold(x3, k, load(buf + 32));
        x4 = fold(x4, k, load(buf + 48));
        buf += 64;
        length -= 64;
    }

    // The four lanes into one, then one lane at a time.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    while (length >= 16) {
        x1 = fold(x1, k, load(buf));
        buf += 16;
        length -= 16;
    }

    // 128 bits to 64, then 64 to 32.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), x2);

    // Barrett reduction to the 32-bit remainder.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool canFold() {
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

#endif

uint32_t zlibCrc32(uint32_t crc, const uint8_t* data, size_t length) {
    // zlib counts in uInt; a longer input goes in pieces.
    while (length > 0) {
        const auto piece = static_cast<uInt>(length < 0x40000000 ? length : 0x40000000);
        crc = static_cast<uint32_t>(crc32(crc, data, piece));
        data += piece;
        length -= piece;
    }
    return crc;
}

}  // namespace

uint32_t crc32Update(uint32_t crc, const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    if (length >= kFoldMinimum && canFold()) {
        const size_t folded = length & ~size_t{15};
        crc = ~foldCrc32(~crc, bytes, folded);
        bytes += folded;
        length -= folded;
    }
#endif
    return zlibCrc32(crc, bytes, length);
}

}  // namespace tessel
