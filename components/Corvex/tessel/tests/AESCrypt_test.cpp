#include "tessel/AESCrypt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "CryptTestSupport.h"
#include "tessel/PBUtility.h"

namespace tessel {
namespace {

using testing::ByteVector;
using testing::padded16;
using testing::patternBytes;
using testing::referenceCFB;

const ByteVector& kKey = testing::kTestKey;
const ByteVector& kIV = testing::kTestIV;

// Runs `length` bytes through `crypt` in pieces of the given sizes, repeating the pattern.
ByteVector inPieces(AESCrypt& crypt, const ByteVector& input, const std::vector<size_t>& pieces,
                    bool encrypt) {
    ByteVector output(input.size());
    size_t done = 0;
    for (size_t i = 0; done < input.size(); i++) {
        const size_t n = std::min(pieces[i % pieces.size()], input.size() - done);
        if (encrypt) {
            crypt.encrypt(input.data() + done, output.data() + done, n);
        } else {
            crypt.decrypt(input.data() + done, output.data() + done, n);
        }
        done += n;
    }
    return output;
}

TEST(TesselAESCrypt, PiecesMatchTheOneShotStream) {
    const ByteVector plain = patternBytes(333, 3);
    const ByteVector expected = referenceCFB(kKey, kIV, plain);
    const std::vector<std::vector<size_t>> patterns = {
        {333}, {1}, {16}, {15, 1, 16, 17}, {3, 5, 7, 11, 13}, {31, 2}};
    for (const auto& pieces : patterns) {
        SCOPED_TRACE(::testing::PrintToString(pieces));
        AESCrypt encrypter = testing::testCrypter();
        EXPECT_EQ(inPieces(encrypter, plain, pieces, true), expected);
        AESCrypt decrypter = testing::testCrypter();
        EXPECT_EQ(inPieces(decrypter, expected, pieces, false), plain);
    }
}

TEST(TesselAESCrypt, EncryptsInPlace) {
    ByteVector data = patternBytes(50);
    AESCrypt crypt = testing::testCrypter();
    crypt.encrypt(data.data(), data.data(), data.size());
    EXPECT_EQ(data, referenceCFB(kKey, kIV, patternBytes(50)));
}

TEST(TesselAESCrypt, KeysAndVectorsAreCutOrPaddedTo16Bytes) {
    struct Case {
        const char* name;
        ByteVector key;
        ByteVector iv;  // empty: none given
        ByteVector effectiveKey;
        ByteVector effectiveIV;
    };
    const ByteVector five = patternBytes(5, 9);
    const ByteVector twenty = patternBytes(20, 9);
    const Case cases[] = {
        {"short_key", five, kIV, padded16(five), kIV},
        {"long_key", twenty, kIV, padded16(twenty), kIV},
        {"key_as_vector", kKey, {}, kKey, kKey},
        {"short_key_as_vector", five, {}, padded16(five), padded16(five)},
        {"short_vector", kKey, patternBytes(3), kKey, padded16(patternBytes(3))},
        {"long_vector", kKey, patternBytes(40), kKey, padded16(patternBytes(40))},
    };
    const ByteVector plain = patternBytes(40, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AESCrypt crypt(c.key.data(), c.key.size(), c.iv.empty() ? nullptr : c.iv.data(),
                       c.iv.size());
        ByteVector out(plain.size());
        crypt.encrypt(plain.data(), out.data(), plain.size());
        EXPECT_EQ(out, referenceCFB(c.effectiveKey, c.effectiveIV, plain));
        ByteVector key(AES_KEY_LEN);
        crypt.getKey(key.data());
        EXPECT_EQ(key, c.effectiveKey);
    }
}

TEST(TesselAESCrypt, SavedStatusResumesTheStream) {
    const ByteVector plain = patternBytes(150, 4);
    const ByteVector cipher = referenceCFB(kKey, kIV, plain);
    for (size_t split : {size_t{0}, size_t{1}, size_t{16}, size_t{37}, size_t{149}}) {
        SCOPED_TRACE(split);
        AESCrypt crypt = testing::testCrypter();
        ByteVector scratch(split);
        crypt.encrypt(plain.data(), scratch.data(), split);
        AESCryptStatus saved;
        crypt.getCurStatus(saved);
        EXPECT_EQ(saved.m_number, split % 16);

        AESCrypt clone = crypt.cloneWithStatus(saved);
        EXPECT_TRUE(clone.isClone());
        ByteVector tail(plain.size() - split);
        clone.decrypt(cipher.data() + split, tail.data(), tail.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), plain.begin() + split));

        crypt.encrypt(plain.data(), scratch.data(), split);  // move on, then go back
        crypt.resetStatus(saved);
        ByteVector again(plain.size() - split);
        crypt.encrypt(plain.data() + split, again.data(), again.size());
        EXPECT_TRUE(std::equal(again.begin(), again.end(), cipher.begin() + split));
    }
}

TEST(TesselAESCrypt, ResetIVRestartsTheStream) {
    const ByteVector plain = patternBytes(20);
    AESCrypt crypt(kKey.data(), kKey.size());
    ByteVector out(plain.size());
    crypt.encrypt(plain.data(), out.data(), 7);
    crypt.resetIV(kIV.data(), kIV.size());
    crypt.encrypt(plain.data(), out.data(), plain.size());
    EXPECT_EQ(out, referenceCFB(kKey, kIV, plain));
    crypt.resetIV();
    crypt.encrypt(plain.data(), out.data(), plain.size());
    EXPECT_EQ(out, referenceCFB(kKey, kKey, plain));
}

TEST(TesselAESCrypt, RollbackGivesTheStatusBytesEarlier) {
    const ByteVector plain = patternBytes(200, 8);
    AESCrypt recorder = testing::testCrypter();
    std::vector<AESCryptStatus> statusAt(plain.size() + 1);
    ByteVector cipher(plain.size());
    for (size_t i = 0; i < plain.size(); i++) {
        recorder.getCurStatus(statusAt[i]);
        recorder.encrypt(plain.data() + i, cipher.data() + i, 1);
    }
    recorder.getCurStatus(statusAt[plain.size()]);

    struct Case {
        size_t position;
        size_t back;
    };
    const Case cases[] = {{37, 5},  {37, 21},  {37, 37},   {48, 16}, {48, 32}, {16, 1},
                          {17, 17}, {100, 99}, {200, 200}, {33, 1},  {32, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position << " back " << c.back);
        AESCrypt crypt = testing::testCrypter();
        ByteVector decrypted(c.position);
        crypt.decrypt(cipher.data(), decrypted.data(), c.position);
        AESCryptStatus before;
        crypt.getCurStatus(before);
        AESCryptStatus rolled;
        crypt.statusBeforeDecrypt(cipher.data() + c.position, decrypted.data() + c.position, c.back,
                                  rolled);
        EXPECT_EQ(rolled, statusAt[c.position - c.back]);
        AESCryptStatus after;
        crypt.getCurStatus(after);
        EXPECT_EQ(after, before) << "the cipher object itself does not move";

        AESCrypt replay = crypt.cloneWithStatus(rolled);
        ByteVector again(c.back);
        replay.decrypt(cipher.data() + c.position - c.back, again.data(), c.back);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), plain.begin() + (c.position - c.back)));
    }

    AESCryptStatus untouched;
    untouched.m_number = 9;
    AESCrypt crypt = testing::testCrypter();
    crypt.statusBeforeDecrypt(cipher.data(), plain.data(), 0, untouched);
    EXPECT_EQ(untouched.m_number, 9) << "a rollback by 0 bytes writes nothing";
}

TEST(TesselAESCrypt, RandomItemSizeHolderHasExactlyTheWidth) {
    for (uint32_t width = 1; width <= 5; width++) {
        SCOPED_TRACE(width);
        for (int i = 0; i < 200; i++) {
            EXPECT_EQ(pbRawVarint32Size(AESCrypt::randomItemSizeHolder(width)), width);
        }
    }
}

TEST(TesselAESCrypt, RandomVectorsDiffer) {
    uint8_t a[AES_KEY_LEN];
    uint8_t b[AES_KEY_LEN];
    AESCrypt::fillRandomIV(a);
    AESCrypt::fillRandomIV(b);
    EXPECT_NE(ByteVector(a, a + AES_KEY_LEN), ByteVector(b, b + AES_KEY_LEN));
}

TEST(TesselAESCrypt, EmptyKeyIsInertAndNullInputsDoNothing) {
    const ByteVector plain = patternBytes(10);
    ByteVector out(10, 0xEE);
    AESCrypt inert(nullptr, 0);
    inert.encrypt(plain.data(), out.data(), out.size());
    EXPECT_EQ(out, ByteVector(10, 0xEE));
    AESCrypt crypt = testing::testCrypter();
    crypt.encrypt(nullptr, out.data(), 10);
    crypt.encrypt(plain.data(), out.data(), 0);
    AESCryptStatus status;
    crypt.getCurStatus(status);
    EXPECT_EQ(status.m_number, 0);
    EXPECT_EQ(out, ByteVector(10, 0xEE));
}

}  // namespace
}  // namespace tessel
