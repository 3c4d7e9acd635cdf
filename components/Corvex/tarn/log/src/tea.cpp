#include "tarn/log/tea.h"

namespace tarn::log {
namespace {

uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace

void TeaEncryptUnit(uint8_t* unit, const uint32_t key[4], int cycles) {
    uint32_t v0 = LoadLe32(unit);
    uint32_t v1 = LoadLe32(unit + 4);
    uint32_t sum = 0;
    for (int i = 0; i < cycles; ++i) {
        sum += kTeaDelta;
        v0 += ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
        v1 += ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
    }
    StoreLe32(unit, v0);
    StoreLe32(unit + 4, v1);
}

void TeaDecryptUnit(uint8_t* unit, const uint32_t key[4], int cycles) {
    uint32_t v0 = LoadLe32(unit);
    uint32_t v1 = LoadLe32(unit + 4);
    uint32_t sum = kTeaDelta * uint32_t(cycles);
    for (int i = 0; i < cycles; ++i) {
        v1 -= ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
        v0 -= ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
        sum -= kTeaDelta;
    }
    StoreLe32(unit, v0);
    StoreLe32(unit + 4, v1);
}

void TeaKeyFromBytes(const uint8_t* bytes, uint32_t key[4]) {
    for (int i = 0; i < 4; ++i) key[i] = LoadLe32(bytes + 4 * i);
}

}  // namespace tarn::log
