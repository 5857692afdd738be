/*
 * Implements a small key provider over libcrypto: callers hold contexts and keys as numeric
 * handles, and the objects stay in the tables of g_provider. XinCryptLoad must succeed first and
 * is counted; the matching last XinCryptUnload frees the library state and the tables. A session
 * acquires a context, generates an exchange pair and exports its public half, then imports a
 * session key that the peer encrypted under it, or generates and exports one itself. Encrypt and
 * decrypt both run RC4 with the session key. The public functions that touch g_provider take
 * g_mutex, and the helpers rely on that lock.
 */
#include "xin/services/crypt.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/crypto_calls.h"

// The provider of this process: keys and contexts are objects in tables named
// by handles, as a cryptographic service provider keeps them behind its
// handles. The tables are shared by the session's sending and receiving
// threads, so one mutex guards them; a key's own bytes are read under it too.

namespace {

constexpr uint8_t kPublicKeyBlob = 6;
constexpr uint8_t kSimpleBlob = 1;
constexpr uint8_t kBlobVersion = 2;
constexpr uint32_t kAlgRsaKeyExchange = 0xA400;
constexpr uint32_t kAlgRsaSign = 0x2400;
constexpr uint32_t kAlgRc4 = 0x6801;
constexpr uint32_t kRsaMagic = 0x31415352; // "RSA1"
constexpr size_t kBlobHeaderSize = 8;
// The 12 bytes are three words: magic, modulus size in bits and exponent. With a 2048-bit modulus
// a public blob is 20 + 256 = 276 bytes.
constexpr size_t kPublicKeyHeaderSize = kBlobHeaderSize + 12;
// The extra word names the algorithm the session key is encrypted under; with a 2048-bit key the
// whole blob is 12 + 256 = 268 bytes.
constexpr size_t kSimpleHeaderSize = kBlobHeaderSize + 4;
// The provider's default lengths: 128-bit session keys, 2048-bit exchange
// pairs (only the public half of a pair ever leaves the process).
constexpr size_t kSessionKeyBytes = 16;
constexpr int kExchangeKeyBits = 2048;
constexpr size_t kMaxLogonName = 498;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { plat::Crypto().EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Adds a reference and returns a second owner, so that two holders can each free the same key.
Pkey SharePkey(EVP_PKEY* key) {
    plat::Crypto().EVP_PKEY_up_ref(key);
    return Pkey(key);
}

// One entry of the key table. A session key uses secret and the two RC4 contexts, the other two
// kinds use pkey. It owns what its pointers name, and erasing it from the table wipes and frees
// them.
struct KeyObject {
    enum class Kind { Session, ExchangePair, PublicKey };
    Kind kind = Kind::Session;
    bool exportable = false;
    std::vector<uint8_t> secret; // the session key's bytes
    Pkey pkey;                   // the RSA key of a pair or a public key
    // A session key's cipher contexts, kept between messages: making one and
    // fetching its cipher for every body cost more than the body's RC4, and
    // setting the key (RC4's key schedule) costs twice a small body's RC4.
    // rc4_keyed holds the key stream's start and never ciphers; each body
    // runs on a copy of it in rc4.
    EVP_CIPHER_CTX* rc4_keyed = nullptr;
    // Both contexts stay null until the first message and are set together by Rc4.
    EVP_CIPHER_CTX* rc4 = nullptr;

    ~KeyObject() {
        if (!secret.empty())
            plat::WipeSecret(secret.data(), secret.size());
        // Freeing a context cleanses its key schedule.
        plat::Crypto().EVP_CIPHER_CTX_free(rc4_keyed);
        // Freeing a null context does nothing, so a key that has not ciphered yet needs no test.
        plat::Crypto().EVP_CIPHER_CTX_free(rc4);
    }
};

struct ContextObject {
    std::string container;
};

// The process's single provider state. A non-null libctx marks it as loaded.
struct Provider {
    uint32_t use_count = 0;
    OSSL_LIB_CTX* libctx = nullptr;
    OSSL_PROVIDER* default_provider = nullptr;
    OSSL_PROVIDER* legacy_provider = nullptr; // RC4 lives there
    EVP_CIPHER* rc4 = nullptr;
    // Not reset on unload, so a handle kept from before does not at once name a new object after
    // the next load.
    uint32_t next_handle = 1;
    std::map<uint32_t, std::unique_ptr<KeyObject>> keys;
    std::map<uint32_t, ContextObject> contexts;
    // Exchange pairs of the containers, for this process only: a pair is made
    // afresh for each session, so none is written to disk.
    std::map<std::string, Pkey> container_pairs;
    // Empty selects the default folder.
    std::string container_folder;
};

// Not recursive: a helper called under it must not lock it again.
std::mutex g_mutex;
Provider g_provider;

bool Loaded() {
    return g_provider.libctx != nullptr;
}

void FreeLibrary() {
    Provider& p = g_provider;
    // Keys, contexts and pairs go before the providers and the library context they were made
    // from. XinCryptLoad also calls this after a partial load, so the pointers below may be null.
    p.keys.clear();
    p.contexts.clear();
    p.container_pairs.clear();
    plat::Crypto().EVP_CIPHER_free(p.rc4);
    if (p.legacy_provider)
        plat::Crypto().OSSL_PROVIDER_unload(p.legacy_provider);
    if (p.default_provider)
        plat::Crypto().OSSL_PROVIDER_unload(p.default_provider);
    plat::Crypto().OSSL_LIB_CTX_free(p.libctx);
    p.rc4 = nullptr;
    p.legacy_provider = nullptr;
    p.default_provider = nullptr;
    p.libctx = nullptr;
}

uint32_t NewHandle() {
    uint32_t handle = g_provider.next_handle++;
    // Handle 0 means "none" in the lookups, so the counter goes from 0xFFFFFFFF to 1.
    if (g_provider.next_handle == 0)
        g_provider.next_handle = 1;
    return handle;
}

// The pointer stays good while the caller holds g_mutex and the entry is not erased. A null key,
// handle 0 and an unknown handle give null alike.
KeyObject* FindKey(const XinCryptKey* key) {
    if (!key || key->handle == 0)
        return nullptr;
    auto it = g_provider.keys.find(key->handle);
    return it == g_provider.keys.end() ? nullptr : it->second.get();
}

ContextObject* FindContext(const XinCryptContext* context) {
    if (!context || context->handle == 0)
        return nullptr;
    auto it = g_provider.contexts.find(context->handle);
    return it == g_provider.contexts.end() ? nullptr : &it->second;
}

uint32_t Store(std::unique_ptr<KeyObject> object) {
    uint32_t handle = NewHandle();
    g_provider.keys[handle] = std::move(object);
    return handle;
}

void PutWord(uint8_t* out, uint32_t value) {
    // Lowest byte first, whatever the machine's own order: 0xA400 is written as 00 A4 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* in) {
    // Each byte is widened before its shift; a plain int would overflow when the top byte is 0x80
    // or more.
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

void PutBlobHeader(uint8_t* out, uint8_t type, uint32_t algorithm) {
    out[0] = type;
    out[1] = kBlobVersion;
    out[2] = 0;
    out[3] = 0;
    PutWord(out + 4, algorithm);
}

std::string LogonName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for "no fixed limit"; a fixed size is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    std::string name = found->pw_name;
    if (name.size() > kMaxLogonName)
        name.resize(kMaxLogonName);
    // The name becomes a file name: without a readable, plain one the
    // container is the two letters alone.
    if (name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    return name;
}

std::string DefaultContainerFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative path counts as unset, since it would depend on the working directory; HOME is
    // held to the same rule. An empty result makes XinCryptContextAcquire fail.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.config";
    }
    return base + "/qncorvel/keys";
}

bool MakeFolders(const std::string& path) {
    // Makes each parent in turn, starting at 1 to pass the leading slash: "/a/b" gives "/a" at
    // position 2 and "/a/b" at position 4.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST above is also the answer for a plain file of that name, so the end result is checked
    // to be a directory.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ContainerExists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the container's place does not count as
    // one.
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CreateContainer(const std::string& folder, const std::string& path) {
    if (!MakeFolders(folder))
        return false;
    // O_EXCL makes creation a single step. If another process got there first, the EEXIST branch
    // accepts its file, provided it is a regular one. The file stays empty; its presence marks the
    // container.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && ContainerExists(path);
    close(fd);
    return true;
}

Pkey GenerateExchangePair() {
    EVP_PKEY_CTX* ctx = plat::Crypto().EVP_PKEY_CTX_new_from_name(g_provider.libctx, "RSA", nullptr);
    // Stays null when a step fails, so the caller gets an empty Pkey.
    EVP_PKEY* key = nullptr;
    if (ctx && plat::Crypto().EVP_PKEY_keygen_init(ctx) > 0 &&
        plat::Crypto().EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, kExchangeKeyBits) > 0)
        plat::Crypto().EVP_PKEY_generate(ctx, &key);
    plat::Crypto().EVP_PKEY_CTX_free(ctx);
    return Pkey(key);
}

// The public key of n and e, both little-endian as the blob holds them.
Pkey PublicKeyFrom(const uint8_t* modulus, size_t modulus_size, uint32_t exponent) {
    BIGNUM* n = plat::Crypto().BN_lebin2bn(modulus, static_cast<int>(modulus_size), nullptr);
    BIGNUM* e = plat::Crypto().BN_new();
    EVP_PKEY* key = nullptr;
    OSSL_PARAM_BLD* build = plat::Crypto().OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* ctx = nullptr;
    // Each step runs only if those before it succeeded, and key stays null otherwise. The builder
    // refers to n and e until the parameters are made, so they are freed at the end; the free
    // functions accept the nulls a broken chain leaves.
    if (n && e && build && plat::Crypto().BN_set_word(e, exponent) &&
        plat::Crypto().OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n) &&
        plat::Crypto().OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e) &&
        (params = plat::Crypto().OSSL_PARAM_BLD_to_param(build)) &&
        (ctx = plat::Crypto().EVP_PKEY_CTX_new_from_name(g_provider.libctx, "RSA", nullptr)) &&
        plat::Crypto().EVP_PKEY_fromdata_init(ctx) > 0)
        plat::Crypto().EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    plat::Crypto().EVP_PKEY_CTX_free(ctx);
    plat::Crypto().OSSL_PARAM_free(params);
    plat::Crypto().OSSL_PARAM_BLD_free(build);
    plat::Crypto().BN_free(e);
    plat::Crypto().BN_free(n);
    return Pkey(key);
}

size_t ModulusBytes(EVP_PKEY* key) {
    int size = plat::Crypto().EVP_PKEY_get_size(key);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// Writes kPublicKeyHeaderSize + modulus_size bytes, so out must have that much room.
bool WritePublicBlob(EVP_PKEY* key, uint8_t* out, size_t modulus_size) {
    // Must start as null: libcrypto then allocates the numbers, and the frees below work on
    // failure too.
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    // The blob has one 32-bit word for the exponent, so a longer one is refused. 65537 has 17
    // bits, which is (17 + 7) / 8 = 3 bytes.
    bool ok = plat::Crypto().EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) &&
              plat::Crypto().EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) &&
              (plat::Crypto().BN_num_bits(e) + 7) / 8 <= 4;
    if (ok) {
        PutBlobHeader(out, kPublicKeyBlob, kAlgRsaKeyExchange);
        PutWord(out + 8, kRsaMagic);
        PutWord(out + 12, static_cast<uint32_t>(modulus_size * 8));
        PutWord(out + 16, static_cast<uint32_t>(plat::Crypto().BN_get_word(e)));
        // Pads with zeros at the high end, so the modulus fills its field even when its value is
        // shorter.
        ok = plat::Crypto().BN_bn2lebinpad(n, out + kPublicKeyHeaderSize, static_cast<int>(modulus_size)) ==
             static_cast<int>(modulus_size);
    }
    plat::Crypto().BN_free(n);
    plat::Crypto().BN_free(e);
    return ok;
}

// PKCS #1 v1.5 under key, the result little-endian as the blob carries it.
bool EncryptSessionKey(EVP_PKEY* key, const std::vector<uint8_t>& secret, uint8_t* out, size_t modulus_size) {
    EVP_PKEY_CTX* ctx = plat::Crypto().EVP_PKEY_CTX_new_from_pkey(g_provider.libctx, key, nullptr);
    // Goes in as the room in out and comes back as the length written, which for RSA equals the
    // modulus size.
    size_t written = modulus_size;
    bool ok = ctx && plat::Crypto().EVP_PKEY_encrypt_init(ctx) > 0 &&
              plat::Crypto().EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
              plat::Crypto().EVP_PKEY_encrypt(ctx, out, &written, secret.data(), secret.size()) > 0 &&
              written == modulus_size;
    plat::Crypto().EVP_PKEY_CTX_free(ctx);
    if (ok)
        std::reverse(out, out + modulus_size);
    return ok;
}

bool DecryptSessionKey(EVP_PKEY* pair, const uint8_t* in, size_t size, std::vector<uint8_t>& secret) {
    // libcrypto expects the number big-endian, so a reversed copy is made and the caller's blob
    // stays as it was.
    std::vector<uint8_t> big_endian(in, in + size);
    std::reverse(big_endian.begin(), big_endian.end());
    std::vector<uint8_t> plain(size);
    size_t written = plain.size();
    EVP_PKEY_CTX* ctx = plat::Crypto().EVP_PKEY_CTX_new_from_pkey(g_provider.libctx, pair, nullptr);
    bool ok = ctx && plat::Crypto().EVP_PKEY_decrypt_init(ctx) > 0 &&
              plat::Crypto().EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
              plat::Crypto().EVP_PKEY_decrypt(ctx, plain.data(), &written, big_endian.data(),
                                              big_endian.size()) > 0 &&
              written > 0 && written <= 32;
    plat::Crypto().EVP_PKEY_CTX_free(ctx);
    if (ok)
        secret.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(written));
    // Wiped on both paths, since plain may hold key bytes even after a refused length.
    plat::WipeSecret(plain.data(), plain.size());
    return ok;
}

int32_t ImportPublicBlob(const uint8_t* blob, uint32_t length, XinCryptKey* key) {
    // Checked before the words at offsets 8, 12 and 16 are read; the caller has made sure of just
    // the common 8-byte header.
    if (length < kPublicKeyHeaderSize)
        return 0;
    uint32_t algorithm = GetWord(blob + 4);
    uint32_t bits = GetWord(blob + 12);
    uint32_t exponent = GetWord(blob + 16);
    // The declared size must be whole bytes within 512 to 16384 bits and match the blob exactly:
    // 2048 bits need length 276. The exponent must be odd and at least 3.
    if ((algorithm != kAlgRsaKeyExchange && algorithm != kAlgRsaSign) || GetWord(blob + 8) != kRsaMagic ||
        bits % 8 != 0 || bits < 512 || bits > 16384 || length != kPublicKeyHeaderSize + bits / 8 ||
        exponent < 3 || exponent % 2 == 0)
        return 0;
    Pkey pkey = PublicKeyFrom(blob + kPublicKeyHeaderSize, bits / 8, exponent);
    // Refuses a modulus whose top byte is zero: declared as 256 bytes, it would give a key of 255,
    // and the lengths computed from the key later would not match the blob.
    if (!pkey || ModulusBytes(pkey.get()) != bits / 8)
        return 0;
    auto object = std::make_unique<KeyObject>();
    object->kind = KeyObject::Kind::PublicKey;
    object->pkey = std::move(pkey);
    key->handle = Store(std::move(object));
    return 1;
}

int32_t ImportSimpleBlob(const ContextObject& context, const uint8_t* blob, uint32_t length,
                         XinCryptKey* key) {
    // The pair comes from an earlier XinCryptKeyGenerate for an exchange key in this load of the
    // provider; without one there is nothing to decrypt with.
    auto pair = g_provider.container_pairs.find(context.container);
    if (length < kSimpleHeaderSize || GetWord(blob + 4) != kAlgRc4 ||
        GetWord(blob + 8) != kAlgRsaKeyExchange || pair == g_provider.container_pairs.end())
        return 0;
    size_t modulus_size = ModulusBytes(pair->second.get());
    if (length != kSimpleHeaderSize + modulus_size)
        return 0;
    // The defaults make this a session key that is not exportable, so XinCryptKeyExport will not
    // pass an imported key on.
    auto object = std::make_unique<KeyObject>();
    if (!DecryptSessionKey(pair->second.get(), blob + kSimpleHeaderSize, modulus_size, object->secret))
        return 0;
    key->handle = Store(std::move(object));
    return 1;
}

// RC4 over the whole of buffer from the key's start: every message is final.
// Each body starts from a copy of the keyed context, which is the key
// stream's first byte.
bool Rc4(KeyObject& key, uint8_t* buffer, uint32_t length) {
    // Built on the first message. The cipher is set first, then the key length, then the key,
    // because the key schedule needs the length. On failure both contexts are freed and the fields
    // stay null, so the next call tries again.
    if (!key.rc4_keyed) {
        EVP_CIPHER_CTX* keyed = plat::Crypto().EVP_CIPHER_CTX_new();
        EVP_CIPHER_CTX* work = plat::Crypto().EVP_CIPHER_CTX_new();
        if (!keyed || !work ||
            plat::Crypto().EVP_EncryptInit_ex2(keyed, g_provider.rc4, nullptr, nullptr, nullptr) <= 0 ||
            plat::Crypto().EVP_CIPHER_CTX_set_key_length(keyed, static_cast<int>(key.secret.size())) <= 0 ||
            plat::Crypto().EVP_EncryptInit_ex2(keyed, nullptr, key.secret.data(), nullptr, nullptr) <= 0) {
            plat::Crypto().EVP_CIPHER_CTX_free(keyed);
            plat::Crypto().EVP_CIPHER_CTX_free(work);
            return false;
        }
        key.rc4_keyed = keyed;
        key.rc4 = work;
    }
    EVP_CIPHER_CTX* ctx = key.rc4;
    bool ok = plat::Crypto().EVP_CIPHER_CTX_copy(ctx, key.rc4_keyed) > 0;
    for (uint32_t done = 0; ok && done < length;) {
        // EVP_EncryptUpdate takes an int length, so a long buffer goes through in pieces; the
        // context carries the key stream from one piece to the next. If a later piece fails, the
        // earlier ones are already changed in place.
        int chunk = static_cast<int>(std::min<uint32_t>(length - done, INT_MAX / 2));
        int written = 0;
        ok = plat::Crypto().EVP_EncryptUpdate(ctx, buffer + done, &written, buffer + done, chunk) > 0 &&
             written == chunk;
        done += static_cast<uint32_t>(chunk);
    }
    return ok;
}

} // namespace

int32_t XinCryptLoad() {
    std::lock_guard lock(g_mutex);
    Provider& p = g_provider;
    if (!Loaded()) {
        // Without libcrypto there is no provider: the caller's session goes
        // unencrypted or is refused, as when the legacy provider is missing.
        if (!plat::LoadCrypto())
            return 0;
        p.libctx = plat::Crypto().OSSL_LIB_CTX_new();
        if (p.libctx) {
            p.default_provider = plat::Crypto().OSSL_PROVIDER_load(p.libctx, "default");
            p.legacy_provider = plat::Crypto().OSSL_PROVIDER_load(p.libctx, "legacy");
        }
        // Both are needed: the legacy provider has RC4, the default one serves the RSA work. A
        // missing provider leaves rc4 null, and the cleanup below resets libctx, so a later call
        // starts afresh.
        if (p.default_provider && p.legacy_provider)
            p.rc4 = plat::Crypto().EVP_CIPHER_fetch(p.libctx, "RC4", nullptr);
        if (!p.rc4) {
            FreeLibrary();
            return 0;
        }
    }
    // Counted only on success, so a caller that got 0 must not call XinCryptUnload.
    ++p.use_count;
    return 1;
}

void XinCryptUnload() {
    std::lock_guard lock(g_mutex);
    // An extra unload is ignored; the count would otherwise wrap round to its largest value.
    if (g_provider.use_count == 0)
        return;
    if (--g_provider.use_count == 0 && Loaded())
        FreeLibrary();
}

XinCryptContext* XinCryptContextNew() {
    return new XinCryptContext;
}
void XinCryptContextDelete(XinCryptContext* context) {
    delete context;
}
XinCryptKey* XinCryptKeyNew() {
    return new XinCryptKey;
}
void XinCryptKeyDelete(XinCryptKey* key) {
    delete key;
}

int32_t XinCryptContextAcquire(XinCryptContext* context) {
    std::lock_guard lock(g_mutex);
    if (!context || !Loaded())
        return 0;
    std::string folder =
        g_provider.container_folder.empty() ? DefaultContainerFolder() : g_provider.container_folder;
    if (folder.empty())
        return 0;
    std::string name = "QN" + LogonName();
    std::string path = folder + "/" + name;
    if (!ContainerExists(path) && !CreateContainer(folder, path))
        return 0;
    uint32_t handle = NewHandle();
    // Contexts acquired under one logon name carry the same container name and therefore share
    // that container's exchange pair.
    g_provider.contexts[handle] = ContextObject{name};
    context->handle = handle;
    return 1;
}

void XinCryptContextRelease(XinCryptContext* context) {
    std::lock_guard lock(g_mutex);
    // Removes the context alone. The container's pair and the keys made through it stay in the
    // tables.
    if (context && context->handle != 0 && Loaded())
        g_provider.contexts.erase(context->handle);
}

int32_t XinCryptKeyGenerate(XinCryptContext* context, int32_t kind, int32_t flags, XinCryptKey* key) {
    std::lock_guard lock(g_mutex);
    ContextObject* owner = Loaded() ? FindContext(context) : nullptr;
    if (!owner || !key)
        return 0;
    auto object = std::make_unique<KeyObject>();
    if (kind == XIN_CRYPT_KEY_EXCHANGE) {
        Pkey pair = GenerateExchangePair();
        if (!pair)
            return 0;
        object->kind = KeyObject::Kind::ExchangePair;
        object->pkey = SharePkey(pair.get());
        // Replaces the container's earlier pair, so a session key encrypted under the old public
        // key can no longer be imported. The key object has its own reference: destroying that key
        // leaves the container's pair in place for imports.
        g_provider.container_pairs[owner->container] = std::move(pair);
    } else if (kind == XIN_CRYPT_KEY_SESSION) {
        object->secret.resize(kSessionKeyBytes);
        // RAND_bytes_ex answers 1 on success; on other values the half-made object is dropped and
        // key keeps its handle.
        if (plat::Crypto().RAND_bytes_ex(g_provider.libctx, object->secret.data(), object->secret.size(),
                                         0) != 1)
            return 0;
    } else {
        return 0;
    }
    object->exportable = (flags & 1) != 0;
    key->handle = Store(std::move(object));
    return 1;
}

int32_t XinCryptKeyExport(XinCryptKey* key, XinCryptKey* export_key, int32_t blob_kind, uint8_t* buffer,
                          uint32_t* length) {
    std::lock_guard lock(g_mutex);
    KeyObject* object = Loaded() ? FindKey(key) : nullptr;
    if (!object || !length)
        return 0;
    size_t needed = 0;
    EVP_PKEY* under = nullptr;
    if (blob_kind == XIN_CRYPT_BLOB_PUBLIC) {
        // A session key has no public half to write.
        if (object->kind == KeyObject::Kind::Session)
            return 0;
        needed = kPublicKeyHeaderSize + ModulusBytes(object->pkey.get());
    } else if (blob_kind == XIN_CRYPT_BLOB_SIMPLE) {
        KeyObject* exchange = FindKey(export_key);
        // Needs an exportable session key and, to encrypt it, an RSA key: either an imported
        // public key or an exchange pair, whose public half is used.
        if (object->kind != KeyObject::Kind::Session || !object->exportable || !exchange ||
            exchange->kind == KeyObject::Kind::Session)
            return 0;
        under = exchange->pkey.get();
        needed = kSimpleHeaderSize + ModulusBytes(under);
    } else {
        return 0;
    }
    // A null buffer asks for the size and succeeds. With a buffer, *length is its room on entry;
    // if that is too small, the call fails but still answers the size needed, such as 268 for a
    // session key under a 2048-bit key.
    if (!buffer) {
        *length = static_cast<uint32_t>(needed);
        return 1;
    }
    if (*length < needed) {
        *length = static_cast<uint32_t>(needed);
        return 0;
    }
    bool ok;
    if (blob_kind == XIN_CRYPT_BLOB_PUBLIC) {
        ok = WritePublicBlob(object->pkey.get(), buffer, needed - kPublicKeyHeaderSize);
    } else {
        PutBlobHeader(buffer, kSimpleBlob, kAlgRc4);
        PutWord(buffer + kBlobHeaderSize, kAlgRsaKeyExchange);
        ok = EncryptSessionKey(under, object->secret, buffer + kSimpleHeaderSize, needed - kSimpleHeaderSize);
    }
    // On a failed write *length keeps the caller's value, though the buffer may already hold a
    // header.
    if (ok)
        *length = static_cast<uint32_t>(needed);
    return ok ? 1 : 0;
}

int32_t XinCryptKeyImport(XinCryptContext* context, const uint8_t* blob, uint32_t length, XinCryptKey* key) {
    std::lock_guard lock(g_mutex);
    ContextObject* owner = Loaded() ? FindContext(context) : nullptr;
    // The first 8 bytes must be there before the type and version are read; each import helper
    // then checks the rest of the length for its own layout.
    if (!owner || !blob || !key || length < kBlobHeaderSize || blob[1] != kBlobVersion)
        return 0;
    if (blob[0] == kPublicKeyBlob)
        return ImportPublicBlob(blob, length, key);
    if (blob[0] == kSimpleBlob)
        return ImportSimpleBlob(*owner, blob, length, key);
    return 0;
}

void XinCryptKeyDestroy(XinCryptKey* key) {
    std::lock_guard lock(g_mutex);
    // Erasing the entry runs ~KeyObject, which wipes the secret. The handle in key keeps its
    // number, which lookups then no longer find.
    if (key && key->handle != 0 && Loaded())
        g_provider.keys.erase(key->handle);
}

int16_t XinCryptKeyIsValid(const XinCryptKey* key) {
    // Tests just that a handle was assigned, without consulting the key table, so it needs no
    // lock.
    return key && key->handle != 0 ? 1 : 0;
}

int32_t XinCryptEncrypt(XinCryptKey* key, uint8_t* buffer, uint32_t* length, uint32_t size) {
    std::lock_guard lock(g_mutex);
    KeyObject* object = Loaded() ? FindKey(key) : nullptr;
    if (!object || object->kind != KeyObject::Kind::Session || !length)
        return 0;
    if (!buffer)
        return 1; // a stream cipher's output is as long as its input
    // size is the room in buffer and *length the bytes to encrypt. The text is replaced in place
    // and *length stays the same.
    if (*length > size)
        return 0;
    return Rc4(*object, buffer, *length) ? 1 : 0;
}

int32_t XinCryptDecrypt(XinCryptKey* key, uint8_t* buffer, uint32_t* length) {
    std::lock_guard lock(g_mutex);
    KeyObject* object = Loaded() ? FindKey(key) : nullptr;
    if (!object || object->kind != KeyObject::Kind::Session || !buffer || !length)
        return 0;
    // RC4 is its own inverse: the same key stream that encrypted the body, started again from the
    // beginning, restores it.
    return Rc4(*object, buffer, *length) ? 1 : 0;
}

namespace xin_test {
void CryptContainerFolderSet(const char* folder) {
    std::lock_guard lock(g_mutex);
    // Null or empty brings back the default folder. The setting takes effect at the next
    // XinCryptContextAcquire and outlasts an unload.
    g_provider.container_folder = folder ? folder : "";
}

uint32_t CryptUseCount() {
    std::lock_guard lock(g_mutex);
    return g_provider.use_count;
}
} // namespace xin_test
