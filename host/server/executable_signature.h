#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The signature of an executable that an application server sends as an
// update: a detached CMS signature (DER) over every byte before it, appended
// to the file with a trailer:
//
//   offset from the end  size  field
//                   -12     4  the DER signature's length (little-endian)
//                    -8     8  magic "QNSIGN01"
//
// An update is genuine only when that signature verifies under the public
// key of the one publisher certificate that the installation trusts: the
// signer must be that certificate itself (no chain to it is followed), so
// a certificate of anybody else, whatever signed it, fails.

inline constexpr char kSignatureMagic[] = "QNSIGN01";
inline constexpr uint32_t kSignatureTrailerSize = 12;

// True when the file open on fd (read from its start) carries a signature of
// the publisher in the PEM certificate file. False for an empty certificate
// path (nothing is trusted), a certificate that cannot be read, a file
// without trailer, or a signature that does not verify.
bool VerifyExecutableSignature(int fd, const std::string& publisherCertificate);

// Appends the trailer form to out: the signature's DER bytes, their length,
// the magic (for tools that sign, and tests).
void AppendSignatureTrailer(std::vector<uint8_t>& out, const std::vector<uint8_t>& signature);
