/*
 * These tests run a crypt wrapper with both ends of an RSA and RC4 key exchange in one process.
 * Server plays the far end on a private OpenSSL context: it hands out a public blob, opens the
 * session key blob the wrapper makes from it, and enciphers with the recovered key for comparison.
 * CryptTest gives each test a temporary container folder, one load and one acquired context, and
 * its helpers run the client's half. The order is fixed: folder, load, acquire, and the reverse on
 * the way down. The tests share the wrapper's process-wide use count, so each must leave it at
 * zero for the next.
 */
#include "xin/services/crypt.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads four bytes as a little-endian number, so 00 04 00 00 gives 1024. The caller must see to it
// that at + 3 lies inside the blob, as operator[] does not check.
uint32_t Word(const Bytes& b, size_t at) {
    // Each byte is widened to uint32_t before the shift. Left as it is, it would be promoted to
    // int, and a byte of 0x80 or more shifted by 24 would reach the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The inverse of Word: the low byte goes first, so 0xA400 is appended as 00 A4 00 00.
void PutWord(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The server's side, written with the library directly rather than through
// the wrapper, so that the blobs are checked against their layout and not
// against the wrapper's own reading of them.
class Server {
public:
    Server() {
        libctx_ = OSSL_LIB_CTX_new();
        // Loading a provider by name turns off OpenSSL's automatic loading of the default one.
        // With "legacy" alone RSA would be missing, and without it RC4 could not be fetched.
        default_ = OSSL_PROVIDER_load(libctx_, "default");
        legacy_ = OSSL_PROVIDER_load(libctx_, "legacy");
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(libctx_, "RSA", nullptr);
        EVP_PKEY_keygen_init(ctx);
        // PublicBlob and SessionKeyOf rely on this size: 1024 bits make a modulus, and so a cipher
        // block, of 128 bytes.
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
        EVP_PKEY_generate(ctx, &pair_);
        EVP_PKEY_CTX_free(ctx);
    }
    ~Server() {
        // The key goes before the providers that implement it, and the library context goes last
        // because the other three live in it.
        EVP_PKEY_free(pair_);
        OSSL_PROVIDER_unload(legacy_);
        OSSL_PROVIDER_unload(default_);
        OSSL_LIB_CTX_free(libctx_);
    }

    // PUBLICKEYBLOB: header (6, 2, 0, CALG_RSA_KEYX), "RSA1", bits, exponent, modulus little-endian.
    Bytes PublicBlob() const {
        BIGNUM* n = nullptr;
        BIGNUM* e = nullptr;
        // Given a null BIGNUM pointer, the call allocates the number, which is why both are freed
        // below.
        EVP_PKEY_get_bn_param(pair_, OSSL_PKEY_PARAM_RSA_N, &n);
        EVP_PKEY_get_bn_param(pair_, OSSL_PKEY_PARAM_RSA_E, &e);
        Bytes blob{6, 2, 0, 0};
        PutWord(blob, 0xA400);
        PutWord(blob, 0x31415352);
        PutWord(blob, 1024);
        PutWord(blob, static_cast<uint32_t>(BN_get_word(e)));
        Bytes modulus(128);
        // The padded form always fills 128 bytes, lowest byte first. The blob is therefore 20 +
        // 128 = 148 bytes long even if the modulus had leading zero bytes.
        BN_bn2lebinpad(n, modulus.data(), 128);
        blob.insert(blob.end(), modulus.begin(), modulus.end());
        BN_free(n);
        BN_free(e);
        return blob;
    }

    // The session key out of a SIMPLEBLOB made under PublicBlob's key.
    Bytes SessionKeyOf(const Bytes& simple) const {
        // These are EXPECT and not ASSERT because gtest's ASSERT macros can be used only in
        // functions that return void.
        EXPECT_EQ(simple.size(), 12u + 128u);
        EXPECT_EQ(simple[0], 1);
        EXPECT_EQ(simple[1], 2);
        EXPECT_EQ(Word(simple, 4), 0x6801u);
        EXPECT_EQ(Word(simple, 8), 0xA400u);
        Bytes cipher(simple.begin() + 12, simple.end());
        // The blob holds the RSA block with its lowest byte first while OpenSSL expects the
        // highest first, so the block is turned round before it is deciphered.
        std::reverse(cipher.begin(), cipher.end());
        Bytes plain(128);
        size_t size = plain.size();
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(libctx_, pair_, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        int ok = EVP_PKEY_decrypt(ctx, plain.data(), &size, cipher.data(), cipher.size());
        EVP_PKEY_CTX_free(ctx);
        EXPECT_GT(ok, 0);
        // Decryption strips the PKCS #1 padding and sets size to what remains. A failure returns
        // an empty key, which the caller's check of the key length then catches.
        plain.resize(ok > 0 ? size : 0);
        return plain;
    }

    // Enciphers and deciphers alike, since RC4 XORs the data with a key stream. Each call builds a
    // new context and so begins the stream at its first byte. The data is taken by value and
    // worked on in place.
    Bytes Rc4(const Bytes& key, Bytes data) const {
        EVP_CIPHER* rc4 = EVP_CIPHER_fetch(libctx_, "RC4", nullptr);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // The cipher is set first without a key, because the key length has to be known before the
        // key bytes are read. The second init then passes the key alone.
        EVP_EncryptInit_ex2(ctx, rc4, nullptr, nullptr, nullptr);
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size()));
        EVP_EncryptInit_ex2(ctx, nullptr, key.data(), nullptr, nullptr);
        int written = 0;
        EVP_EncryptUpdate(ctx, data.data(), &written, data.data(), static_cast<int>(data.size()));
        EVP_CIPHER_CTX_free(ctx);
        EVP_CIPHER_free(rc4);
        return data;
    }

private:
    OSSL_LIB_CTX* libctx_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    EVP_PKEY* pair_ = nullptr;
};

class CryptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qn-crypt-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Set before the acquire below, which makes the container file. The "keys" folder does not
        // exist yet at this point.
        xin_test::CryptContainerFolderSet((dir_ + "/keys").c_str());
        ASSERT_EQ(xin_test::CryptUseCount(), 0u);
        ASSERT_EQ(XinCryptLoad(), 1);
        context_ = XinCryptContextNew();
        ASSERT_EQ(XinCryptContextAcquire(context_), 1);
    }
    void TearDown() override {
        XinCryptContextRelease(context_);
        XinCryptContextDelete(context_);
        // Tests leave different numbers of loads behind, so the count is run down to zero instead
        // of being unloaded once. SetUp of the next test insists on zero.
        while (xin_test::CryptUseCount() > 0)
            XinCryptUnload();
        xin_test::CryptContainerFolderSet(nullptr);
        std::filesystem::remove_all(dir_);
    }

    // Asks twice: a null buffer yields the needed length, then a buffer of just that size is
    // filled. The last check holds the wrapper to the same length both times.
    Bytes Export(XinCryptKey* key, XinCryptKey* under, int32_t kind) {
        uint32_t length = 0;
        EXPECT_EQ(XinCryptKeyExport(key, under, kind, nullptr, &length), 1);
        Bytes blob(length);
        EXPECT_EQ(XinCryptKeyExport(key, under, kind, blob.data(), &length), 1);
        EXPECT_EQ(length, blob.size());
        return blob;
    }

    // The client's half of the key exchange: the server's key in, a new
    // exportable session key out under it.
    Bytes ExchangeAsClient(const Server& server, XinCryptKey* session) {
        Bytes public_blob = server.PublicBlob();
        XinCryptKey* server_key = XinCryptKeyNew();
        EXPECT_EQ(XinCryptKeyImport(context_, public_blob.data(), static_cast<uint32_t>(public_blob.size()),
                                    server_key),
                  1);
        EXPECT_EQ(XinCryptKeyGenerate(context_, XIN_CRYPT_KEY_SESSION, 1, session), 1);
        Bytes simple = Export(session, server_key, XIN_CRYPT_BLOB_SIMPLE);
        // The server's key was needed only to wrap the session key. Destroy ends the key itself
        // and Delete frees the holder made by XinCryptKeyNew, so Destroy has to come first.
        XinCryptKeyDestroy(server_key);
        XinCryptKeyDelete(server_key);
        return simple;
    }

    std::string dir_;
    XinCryptContext* context_ = nullptr;
};

TEST_F(CryptTest, LoadsCountAndTheLastUnloadFreesEveryKey) {
    XinCryptKey key;
    ASSERT_EQ(XinCryptKeyGenerate(context_, XIN_CRYPT_KEY_SESSION, 0, &key), 1);
    // The count goes 1, 2 here, then 1, 0 and 0 again with the three unloads that follow. It is
    // unsigned, so an unload at zero must not subtract.
    ASSERT_EQ(XinCryptLoad(), 1);
    XinCryptUnload(); // one load still stands
    Bytes data{1, 2, 3};
    uint32_t length = 3;
    EXPECT_EQ(XinCryptEncrypt(&key, data.data(), &length, 3), 1);

    XinCryptUnload(); // the last one
    EXPECT_EQ(xin_test::CryptUseCount(), 0u);
    XinCryptUnload(); // nothing left to undo
    EXPECT_EQ(xin_test::CryptUseCount(), 0u);
    // Unloaded: every operation fails without touching anything.
    EXPECT_EQ(XinCryptEncrypt(&key, data.data(), &length, 3), 0);
    XinCryptKey other;
    EXPECT_EQ(XinCryptKeyGenerate(context_, XIN_CRYPT_KEY_SESSION, 0, &other), 0);
    EXPECT_EQ(other.handle, 0u);
    XinCryptContext fresh;
    EXPECT_EQ(XinCryptContextAcquire(&fresh), 0);
    // The handle word outlives both the unload and this call. XinCryptKeyIsValid therefore tells
    // that a holder has a handle, not that the handle still names a key.
    XinCryptKeyDestroy(&key);
    EXPECT_EQ(XinCryptKeyIsValid(&key), 1) << "destroying does not reset the holder's word";

    // A later load starts afresh: the old handles name nothing.
    ASSERT_EQ(XinCryptLoad(), 1);
    EXPECT_EQ(XinCryptEncrypt(&key, data.data(), &length, 3), 0);
}

TEST_F(CryptTest, TheContainerIsMadeOnceUnderTheUserName) {
    // The file name is built from the effective user's name, so the expected path is worked out
    // the same way.
    passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    std::string path = dir_ + "/keys/QN" + entry->pw_name;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0) << "no key is written to disk";

    XinCryptContext again;
    EXPECT_EQ(XinCryptContextAcquire(&again), 1);
    // Two contexts on the same container still get handles of their own, and releasing one leaves
    // the fixture's usable.
    EXPECT_NE(again.handle, context_->handle);
    XinCryptContextRelease(&again);

    // A container folder that cannot be made: the acquire fails.
    xin_test::CryptContainerFolderSet((path + "/below-a-file").c_str());
    XinCryptContext refused;
    EXPECT_EQ(XinCryptContextAcquire(&refused), 0);
}

TEST_F(CryptTest, TheServerReadsTheSessionKeyAndEveryMessageStartsTheStreamAgain) {
    Server server;
    XinCryptKey session;
    EXPECT_EQ(XinCryptKeyIsValid(&session), 0);
    Bytes simple = ExchangeAsClient(server, &session);
    EXPECT_EQ(XinCryptKeyIsValid(&session), 1);
    Bytes key = server.SessionKeyOf(simple);
    // 16 bytes is the 128-bit session key, bare, once the padding is gone.
    ASSERT_EQ(key.size(), 16u);

    const std::string text = "SELECT hello FROM the server";
    Bytes message(text.begin(), text.end());
    uint32_t length = static_cast<uint32_t>(message.size());
    EXPECT_EQ(XinCryptEncrypt(&session, nullptr, &length, 0), 1);
    EXPECT_EQ(length, message.size()) << "the needed length of a stream cipher";

    // Server::Rc4 starts a new stream on each call. The second round would fail if the wrapper
    // carried its stream on from the first message.
    for (int round = 0; round < 2; ++round) {
        Bytes sent = message;
        ASSERT_EQ(XinCryptEncrypt(&session, sent.data(), &length, static_cast<uint32_t>(sent.size())), 1);
        EXPECT_NE(sent, message);
        EXPECT_EQ(server.Rc4(key, sent), message) << "round " << round;
    }
    // The server's reply, deciphered in place.
    Bytes reply = server.Rc4(key, message);
    // Deciphering has to start at the beginning of the stream too, although two messages have
    // already been enciphered with this key.
    ASSERT_EQ(XinCryptDecrypt(&session, reply.data(), &length), 1);
    EXPECT_EQ(reply, message);
}

TEST_F(CryptTest, ASecondHandleOfTheSessionKeyDecipherWhatTheFirstEnciphers) {
    Server server;
    XinCryptKey sending;
    // The blob meant for the server is dropped, as this test wants only the session key.
    ExchangeAsClient(server, &sending);

    XinCryptKey temporary;
    ASSERT_EQ(XinCryptKeyGenerate(context_, XIN_CRYPT_KEY_EXCHANGE, 0, &temporary), 1);
    Bytes public_blob = Export(&temporary, nullptr, XIN_CRYPT_BLOB_PUBLIC);
    EXPECT_EQ(public_blob[0], 6);
    EXPECT_EQ(Word(public_blob, 8), 0x31415352u);
    // 20 bytes come before the modulus, and the bit count is the word at 12. A key of 1024 bits
    // would give 20 + 128 = 148.
    EXPECT_EQ(public_blob.size(), 20u + Word(public_blob, 12) / 8);
    Bytes simple = Export(&sending, &temporary, XIN_CRYPT_BLOB_SIMPLE);
    XinCryptKey receiving;
    // No unwrapping key is passed in: the import finds the private half of the exchange pair
    // through the context. The temporary pair must therefore live until this call is done.
    ASSERT_EQ(XinCryptKeyImport(context_, simple.data(), static_cast<uint32_t>(simple.size()), &receiving),
              1);
    XinCryptKeyDestroy(&temporary);

    Bytes data(1000);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats; i = 37 gives
    // 259, stored as 3.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    Bytes copy = data;
    uint32_t length = static_cast<uint32_t>(copy.size());
    ASSERT_EQ(XinCryptEncrypt(&sending, copy.data(), &length, length), 1);
    ASSERT_EQ(XinCryptDecrypt(&receiving, copy.data(), &length), 1);
    EXPECT_EQ(copy, data);

    // An imported session key cannot be handed on.
    uint32_t needed = 0;
    EXPECT_EQ(XinCryptKeyExport(&receiving, &temporary, XIN_CRYPT_BLOB_SIMPLE, nullptr, &needed), 0);
}

TEST_F(CryptTest, RefusesWhatItDoesNotKnowAndLeavesTheHolderEmpty) {
    Server server;
    // One key for each reason to refuse: a session key that may be exported, one that may not, and
    // an RSA pair.
    XinCryptKey session, locked, pair;
    ASSERT_EQ(XinCryptKeyGenerate(context_, XIN_CRYPT_KEY_SESSION, 1, &session), 1);
    ASSERT_EQ(XinCryptKeyGenerate(context_, XIN_CRYPT_KEY_SESSION, 0, &locked), 1);
    ASSERT_EQ(XinCryptKeyGenerate(context_, XIN_CRYPT_KEY_EXCHANGE, 0, &pair), 1);

    XinCryptKey none;
    EXPECT_EQ(XinCryptKeyGenerate(context_, 2, 1, &none), 0);
    uint32_t length = 0;
    EXPECT_EQ(XinCryptKeyExport(&session, &pair, 2, nullptr, &length), 0);
    EXPECT_EQ(XinCryptKeyExport(&locked, &pair, XIN_CRYPT_BLOB_SIMPLE, nullptr, &length), 0);
    EXPECT_EQ(XinCryptKeyExport(&session, nullptr, XIN_CRYPT_BLOB_PUBLIC, nullptr, &length), 0);
    EXPECT_EQ(XinCryptKeyExport(&session, &session, XIN_CRYPT_BLOB_SIMPLE, nullptr, &length), 0);
    Bytes data{1, 2, 3, 4};
    length = 4;
    EXPECT_EQ(XinCryptEncrypt(&pair, data.data(), &length, 4), 0) << "RSA keys do not stream";
    EXPECT_EQ(XinCryptEncrypt(&session, data.data(), &length, 3), 0) << "data larger than the buffer";
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));

    // A buffer too small: the needed length comes back, nothing is written.
    Bytes small(10, 0xEE);
    length = 10;
    // A wrapped key needs a 12-byte header and a block as long as the modulus, so 10 bytes cannot
    // hold it. The 0xEE filling shows up any partial write.
    EXPECT_EQ(XinCryptKeyExport(&session, &pair, XIN_CRYPT_BLOB_SIMPLE, small.data(), &length), 0);
    EXPECT_GT(length, 10u);
    EXPECT_EQ(small, Bytes(10, 0xEE));

    const Bytes good = server.PublicBlob();
    struct Case {
        const char* what;
        Bytes blob;
    };
    // Copies the valid blob and changes one byte, so a refusal can be traced to that byte alone.
    // For example, with(12, 0x01) turns the bit count 1024 into 1025.
    auto with = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes longer = good;
    longer.push_back(0);
    // The header is that of a proper session key blob, with the algorithm words 0x6801 and 0xA400.
    // What is wrong is the 200-byte block behind it.
    Bytes simple_without_pair{1, 2, 0, 0, 0x01, 0x68, 0, 0, 0, 0xA4, 0, 0};
    simple_without_pair.resize(12 + 200);
    const Case cases[] = {
        {"empty", {}},
        {"header only", Bytes(good.begin(), good.begin() + 8)},
        {"truncated modulus", truncated},
        {"trailing byte", longer},
        {"blob version 3", with(1, 3)},
        {"unknown blob type", with(0, 7)},
        {"wrong magic", with(8, 'X')},
        {"odd bit count", with(12, 0x01)},
        {"even exponent", with(16, 0x02)},
        {"simple blob of a foreign length", simple_without_pair},
    };
    for (const Case& c : cases) {
        XinCryptKey key;
        EXPECT_EQ(XinCryptKeyImport(context_, c.blob.data(), static_cast<uint32_t>(c.blob.size()), &key), 0)
            << c.what;
        EXPECT_EQ(key.handle, 0u) << c.what;
    }
    // A simple blob for a context whose container has no exchange pair.
    XinCryptContext other;
    ASSERT_EQ(XinCryptContextAcquire(&other), 1);
    // The blob is wrapped under the pair generated through context_, yet it is imported through
    // the other context.
    Bytes simple = Export(&session, &pair, XIN_CRYPT_BLOB_SIMPLE);
    XinCryptKey copy;
    EXPECT_EQ(XinCryptKeyImport(&other, simple.data(), static_cast<uint32_t>(simple.size()), &copy), 1)
        << "one container per user: the second context sees the pair";
    XinCryptContextRelease(&other);

    XinCryptKey empty;
    XinCryptKeyDestroy(&empty); // holds 0: nothing happens
    EXPECT_EQ(XinCryptKeyIsValid(&empty), 0);
}

} // namespace
