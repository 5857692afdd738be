#pragma once

#include <cstdint>

// The cipher of the application-server session: an RSA key exchange that
// hands over an RC4 session key, and whole-message RC4 ciphering. The blobs
// that travel to and from the server keep the layouts a Windows server reads
// and writes (PUBLICKEYBLOB and SIMPLEBLOB, little-endian), so either side
// can be a Windows peer.
//
// Keys and contexts live in the process (the "provider") and are named by
// 32-bit handles; a holder carries one handle, 0 meaning none. Releasing or
// destroying through a holder does not reset its word.

struct XinCryptContext {
    uint32_t handle = 0;
};

struct XinCryptKey {
    uint32_t handle = 0;
};

// Key kinds of XinCryptKeyGenerate.
inline constexpr int32_t XIN_CRYPT_KEY_EXCHANGE = 0; // an RSA pair in the context's container
inline constexpr int32_t XIN_CRYPT_KEY_SESSION = 1;  // an RC4 session key
// Blob kinds of XinCryptKeyExport.
inline constexpr int32_t XIN_CRYPT_BLOB_PUBLIC = 0; // the public half of a pair
inline constexpr int32_t XIN_CRYPT_BLOB_SIMPLE = 1; // a session key under an exchange key

// Loads the cipher library; several users may load it. 1 loaded, 0 not.
int32_t XinCryptLoad();
// Undoes one load; the last one frees the library and every key and context.
void XinCryptUnload();

XinCryptContext* XinCryptContextNew();
void XinCryptContextDelete(XinCryptContext* context);
XinCryptKey* XinCryptKeyNew();
void XinCryptKeyDelete(XinCryptKey* key);

// Opens the user's key container ("QN" and the logon name), creating it when
// it does not exist yet. 1 acquired, 0 not.
int32_t XinCryptContextAcquire(XinCryptContext* context);
void XinCryptContextRelease(XinCryptContext* context);

// kind: XIN_CRYPT_KEY_EXCHANGE or XIN_CRYPT_KEY_SESSION; bit 0 of flags makes
// a session key exportable. Non-zero on success.
int32_t XinCryptKeyGenerate(XinCryptContext* context, int32_t kind, int32_t flags, XinCryptKey* key);
// Writes the blob of key into buffer; with a null buffer only *length (the
// bytes needed) is written. A simple blob is encrypted under export_key.
int32_t XinCryptKeyExport(XinCryptKey* key, XinCryptKey* export_key, int32_t blob_kind, uint8_t* buffer,
                          uint32_t* length);
// Reads a public blob, or a simple blob encrypted under the container's
// exchange pair, into key. Non-zero on success.
int32_t XinCryptKeyImport(XinCryptContext* context, const uint8_t* blob, uint32_t length, XinCryptKey* key);
void XinCryptKeyDestroy(XinCryptKey* key);
int16_t XinCryptKeyIsValid(const XinCryptKey* key);

// Ciphers *length bytes of buffer in place, each call a whole message from
// the key's start. With a null buffer only the needed length is written
// (a stream cipher needs no more room than the data).
int32_t XinCryptEncrypt(XinCryptKey* key, uint8_t* buffer, uint32_t* length, uint32_t size);
int32_t XinCryptDecrypt(XinCryptKey* key, uint8_t* buffer, uint32_t* length);

namespace xin_test {
// Keeps key containers under folder from now on (default: the user's
// configuration folder).
void CryptContainerFolderSet(const char* folder);
// Answers the number of loads not yet undone.
uint32_t CryptUseCount();
} // namespace xin_test
