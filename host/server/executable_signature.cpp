/*
 * Reads and writes the signature trailer at the end of an executable. The check loads the whole
 * file into memory, steps back from the magic to the length and on to the DER bytes, and has
 * libcrypto verify them over everything in front. Calls into libcrypto go through the table of
 * plat::Crypto(), so plat::LoadCrypto() must succeed before the first of the owning pointers is
 * made. Each failure on the way ends in the same plain false.
 */
#include "host/server/executable_signature.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/os/crypto_calls.h"

namespace {

struct BioFree {
    void operator()(BIO* bio) const { plat::Crypto().BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* cert) const { plat::Crypto().X509_free(cert); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* cms) const { plat::Crypto().CMS_ContentInfo_free(cms); }
};
struct StoreFree {
    void operator()(X509_STORE* store) const { plat::Crypto().X509_STORE_free(store); }
};
// Frees the stack alone, not the certificates in it: the publisher pushed onto it stays owned by
// its own pointer.
struct StackFree {
    void operator()(STACK_OF(X509) * stack) const {
        plat::Crypto().OPENSSL_sk_free(reinterpret_cast<OPENSSL_STACK*>(stack));
    }
};

// The whole file behind the descriptor, or false.
bool ReadAll(int fd, std::vector<uint8_t>& out) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    out.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < out.size()) {
        // Reading by position leaves the descriptor's offset where the caller had it. A file that
        // shrinks meanwhile yields 0 before the buffer is full, which fails instead of leaving
        // zeroes at the end.
        const ssize_t got = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

std::unique_ptr<X509, X509Free> ReadCertificate(const std::string& path) {
    std::unique_ptr<BIO, BioFree> file(plat::Crypto().BIO_new_file(path.c_str(), "r"));
    if (!file)
        return nullptr;
    return std::unique_ptr<X509, X509Free>(
        plat::Crypto().PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr));
}

} // namespace

void AppendSignatureTrailer(std::vector<uint8_t>& out, const std::vector<uint8_t>& signature) {
    out.insert(out.end(), signature.begin(), signature.end());
    const uint32_t length = static_cast<uint32_t>(signature.size());
    // Lowest byte first: a signature of 515 bytes (0x0203) is written as 03 02 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    out.insert(out.end(), kSignatureMagic, kSignatureMagic + 8);
}

bool VerifyExecutableSignature(int fd, const std::string& publisherCertificate) {
    // Without libcrypto no signature can be checked, so none is trusted.
    if (publisherCertificate.empty() || !plat::LoadCrypto())
        return false;
    std::unique_ptr<X509, X509Free> publisher = ReadCertificate(publisherCertificate);
    if (!publisher)
        return false;
    std::vector<uint8_t> file;
    if (!ReadAll(fd, file) || file.size() < kSignatureTrailerSize ||
        std::memcmp(file.data() + file.size() - 8, kSignatureMagic, 8) != 0)
        return false;
    const uint8_t* word = file.data() + file.size() - kSignatureTrailerSize;
    const uint32_t length = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                            static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
    // Keeps the subtraction below from wrapping. With a file of 1000 bytes and a length of 200,
    // the signed part is 1000 - 12 - 200 = 788 bytes; a length above 988 is refused.
    if (length == 0 || length > file.size() - kSignatureTrailerSize)
        return false;
    const size_t signedSize = file.size() - kSignatureTrailerSize - length;
    // The memory BIO takes its size as an int, and a negative one would make it measure the data
    // as a C string.
    if (signedSize > 0x7FFFFFFF)
        return false;
    const uint8_t* der = file.data() + signedSize;
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
        plat::Crypto().d2i_CMS_ContentInfo(nullptr, &der, static_cast<long>(length)));
    // Decoding moves der past what it consumed. It must land exactly on the trailer, so no stray
    // bytes can sit between signature and length.
    if (!cms || der != file.data() + signedSize + length)
        return false;
    std::unique_ptr<BIO, BioFree> content(
        plat::Crypto().BIO_new_mem_buf(file.data(), static_cast<int>(signedSize)));
    std::unique_ptr<STACK_OF(X509), StackFree> signers(
        reinterpret_cast<STACK_OF(X509)*>(plat::Crypto().OPENSSL_sk_new_null()));
    std::unique_ptr<X509_STORE, StoreFree> store(plat::Crypto().X509_STORE_new());
    if (!content || !signers || !store ||
        !plat::Crypto().OPENSSL_sk_push(reinterpret_cast<OPENSSL_STACK*>(signers.get()), publisher.get()))
        return false;
    // Only the pinned certificate may be the signer; it is trusted as such,
    // so no chain is built.
    const unsigned int flags = CMS_BINARY | CMS_NOINTERN | CMS_NO_SIGNER_CERT_VERIFY;
    // CMS_BINARY leaves line ends untranslated, and CMS_NOINTERN ignores certificates carried
    // inside the signature, so the signer is looked up in signers alone. Only the result 1 means
    // verified.
    return plat::Crypto().CMS_verify(cms.get(), signers.get(), store.get(), content.get(), nullptr, flags) ==
           1;
}
