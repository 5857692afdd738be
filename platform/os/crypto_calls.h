#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/safestack.h>
#include <openssl/x509.h>

#include <cstddef>

// The entry points of libcrypto (OpenSSL 3) that the session cipher, the
// server client's key digest and signature check and the machine id use. The
// library is loaded when the first of them is needed, not when the program
// starts: most projects never reach a server nor ask for a machine id. The
// headers are still included for the types and constants; each field has the
// type and the name of the published function. Where the headers define a
// name as a macro over another function (BN_num_bytes, the sk_X509_* stack
// calls), callers use the function beneath it.
namespace plat {

// Every entry point, once: the fields and their lookup are made from this list.
#define QN_CRYPTO_ENTRY_POINTS(X)                                                                            \
    X(BIO_free)                                                                                              \
    X(BIO_new_file)                                                                                          \
    X(BIO_new_mem_buf)                                                                                       \
    X(BN_bn2lebinpad)                                                                                        \
    X(BN_free)                                                                                               \
    X(BN_get_word)                                                                                           \
    X(BN_lebin2bn)                                                                                           \
    X(BN_new)                                                                                                \
    X(BN_num_bits)                                                                                           \
    X(BN_set_word)                                                                                           \
    X(CMS_ContentInfo_free)                                                                                  \
    X(CMS_verify)                                                                                            \
    X(EVP_CIPHER_CTX_copy)                                                                                   \
    X(EVP_CIPHER_CTX_free)                                                                                   \
    X(EVP_CIPHER_CTX_new)                                                                                    \
    X(EVP_CIPHER_CTX_set_key_length)                                                                         \
    X(EVP_CIPHER_fetch)                                                                                      \
    X(EVP_CIPHER_free)                                                                                       \
    X(EVP_Digest)                                                                                            \
    X(EVP_EncryptInit_ex2)                                                                                   \
    X(EVP_EncryptUpdate)                                                                                     \
    X(EVP_PKEY_CTX_free)                                                                                     \
    X(EVP_PKEY_CTX_new_from_name)                                                                            \
    X(EVP_PKEY_CTX_new_from_pkey)                                                                            \
    X(EVP_PKEY_CTX_set_rsa_keygen_bits)                                                                      \
    X(EVP_PKEY_CTX_set_rsa_padding)                                                                          \
    X(EVP_PKEY_decrypt)                                                                                      \
    X(EVP_PKEY_decrypt_init)                                                                                 \
    X(EVP_PKEY_encrypt)                                                                                      \
    X(EVP_PKEY_encrypt_init)                                                                                 \
    X(EVP_PKEY_free)                                                                                         \
    X(EVP_PKEY_fromdata)                                                                                     \
    X(EVP_PKEY_fromdata_init)                                                                                \
    X(EVP_PKEY_generate)                                                                                     \
    X(EVP_PKEY_get_bn_param)                                                                                 \
    X(EVP_PKEY_get_size)                                                                                     \
    X(EVP_PKEY_keygen_init)                                                                                  \
    X(EVP_PKEY_up_ref)                                                                                       \
    X(EVP_sha256)                                                                                            \
    X(HMAC)                                                                                                  \
    X(OPENSSL_sk_free)                                                                                       \
    X(OPENSSL_sk_new_null)                                                                                   \
    X(OPENSSL_sk_push)                                                                                       \
    X(OSSL_LIB_CTX_free)                                                                                     \
    X(OSSL_LIB_CTX_new)                                                                                      \
    X(OSSL_PARAM_BLD_free)                                                                                   \
    X(OSSL_PARAM_BLD_new)                                                                                    \
    X(OSSL_PARAM_BLD_push_BN)                                                                                \
    X(OSSL_PARAM_BLD_to_param)                                                                               \
    X(OSSL_PARAM_free)                                                                                       \
    X(OSSL_PROVIDER_load)                                                                                    \
    X(OSSL_PROVIDER_unload)                                                                                  \
    X(PEM_read_bio_X509)                                                                                     \
    X(RAND_bytes_ex)                                                                                         \
    X(X509_STORE_free)                                                                                       \
    X(X509_STORE_new)                                                                                        \
    X(X509_free)                                                                                             \
    X(d2i_CMS_ContentInfo)

struct CryptoCalls {
#define QN_CRYPTO_FIELD(name) decltype(&::name) name = nullptr;
    QN_CRYPTO_ENTRY_POINTS(QN_CRYPTO_FIELD)
#undef QN_CRYPTO_FIELD
};

// The entry points, the library loaded on the first call and kept for the
// life of the process; null when it or one of its entry points is missing,
// and then on every later call too. Thread-safe.
const CryptoCalls* LoadCrypto();

// REQUIRES: LoadCrypto() answered the calls once. Every key, context and
// certificate of the callers comes from a call that loaded them first.
const CryptoCalls& Crypto();

// Overwrites size bytes at data with zeros in a way the compiler keeps, for
// secrets in buffers that outlive their use. Needs no library, so buffers of
// a session that never loaded one are wiped as well.
void WipeSecret(void* data, size_t size);

} // namespace plat
