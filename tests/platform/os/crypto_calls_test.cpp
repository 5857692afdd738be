#include "platform/os/crypto_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// libcrypto is found at the first cipher, digest or signature check: a
// missing entry point would make every server session unencryptable and every
// update unverifiable without another sign, so each one is checked here.
TEST(CryptoCalls, LoadsOnFirstUseWithEveryCall) {
    const plat::CryptoCalls* calls = plat::LoadCrypto();
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(plat::LoadCrypto(), calls) << "loaded once and kept";
    EXPECT_EQ(&plat::Crypto(), calls);
#define QN_CRYPTO_CHECK(name) EXPECT_NE(reinterpret_cast<const void*>(calls->name), nullptr) << #name;
    QN_CRYPTO_ENTRY_POINTS(QN_CRYPTO_CHECK)
#undef QN_CRYPTO_CHECK
}

// The table calls the library's own functions: a digest through it gives the
// published SHA-256 of "abc", and a bignum's byte count through BN_num_bits
// (the function beneath the BN_num_bytes macro) is that of its value.
TEST(CryptoCalls, CallsReachTheLibrary) {
    ASSERT_NE(plat::LoadCrypto(), nullptr);
    const plat::CryptoCalls& ssl = plat::Crypto();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(ssl.EVP_Digest("abc", 3, digest, &size, ssl.EVP_sha256(), nullptr), 1);
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        static const char kHex[] = "0123456789abcdef";
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    BIGNUM* word = ssl.BN_new();
    ASSERT_NE(word, nullptr);
    ASSERT_EQ(ssl.BN_set_word(word, 65537), 1);
    EXPECT_EQ(ssl.BN_num_bits(word), 17);
    EXPECT_EQ(ssl.BN_get_word(word), 65537u);
    ssl.BN_free(word);
}

// A wiped secret is zero over exactly its length, the bytes beside it kept.
TEST(CryptoCalls, WipeSecretZeroesOnlyItsRange) {
    unsigned char buffer[8];
    std::memset(buffer, 0xA5, sizeof buffer);
    plat::WipeSecret(buffer + 2, 4);
    const unsigned char expected[8] = {0xA5, 0xA5, 0, 0, 0, 0, 0xA5, 0xA5};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);
    plat::WipeSecret(nullptr, 0); // an empty secret is no call
}

} // namespace
