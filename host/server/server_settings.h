#pragma once

#include <cstdint>
#include <string>

#include "host/server/encrypted_socket.h"

// The settings of the installation for each application server, kept in
// "qncorvel/servers.ini" in the user's configuration folder, one section per
// host and port:
//
//   [host:port]
//   TrustedKey=<SHA-256 of the server's key blob, hex>
//   TrustedPublisher=<absolute path of the PEM certificate whose signed
//                     executables are accepted as updates>
//   AllowPlainSession=0 or 1
//   TimeOut=<seconds, 1 to 86400>
//   LargestMessage=<bytes, 1024 to 4294967295>
//
// A file that others than its owner may write (or that the user does not
// own) could hand the session a key of anybody's choosing: it is ignored,
// and that is logged. Values that do not parse keep their defaults.

// The file's path; empty when the configuration folder cannot be had.
std::string DefaultServerSettingsPath();

// The settings for host and port from the file at path (defaults for what
// the file does not say, or when it is missing or ignored).
ServerSessionSettings LoadServerSettings(const std::string& path, const std::string& host, uint32_t port);
