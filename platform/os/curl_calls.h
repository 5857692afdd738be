#pragma once

// The option setter is called through a pointer here, so it cannot be the
// header's type-checking macro.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

// The entry points of libcurl that the mail kit and the FTP files use. The
// library (with its TLS, LDAP and Kerberos libraries) is loaded when the
// first mail is sent or the first FTP location is reached, not when the
// program starts: most projects do neither. Each field has the type and the
// name of the published function.
namespace plat {

// Every entry point, once: the fields and their lookup are made from this list.
#define QN_CURL_ENTRY_POINTS(X)                                                                              \
    X(curl_easy_cleanup)                                                                                     \
    X(curl_easy_escape)                                                                                      \
    X(curl_easy_getinfo)                                                                                     \
    X(curl_easy_init)                                                                                        \
    X(curl_easy_perform)                                                                                     \
    X(curl_easy_reset)                                                                                       \
    X(curl_easy_setopt)                                                                                      \
    X(curl_easy_strerror)                                                                                    \
    X(curl_easy_unescape)                                                                                    \
    X(curl_free)                                                                                             \
    X(curl_global_init)                                                                                      \
    X(curl_mime_addpart)                                                                                     \
    X(curl_mime_data)                                                                                        \
    X(curl_mime_encoder)                                                                                     \
    X(curl_mime_filedata)                                                                                    \
    X(curl_mime_free)                                                                                        \
    X(curl_mime_headers)                                                                                     \
    X(curl_mime_init)                                                                                        \
    X(curl_mime_subparts)                                                                                    \
    X(curl_mime_type)                                                                                        \
    X(curl_slist_append)                                                                                     \
    X(curl_slist_free_all)

struct CurlCalls {
#define QN_CURL_FIELD(name) decltype(&::name) name = nullptr;
    QN_CURL_ENTRY_POINTS(QN_CURL_FIELD)
#undef QN_CURL_FIELD
};

// The entry points, the library loaded and initialised (curl_global_init)
// on the first call and kept for the life of the process; null when it or
// one of its entry points is missing or it does not initialise, and then on
// every later call too. Thread-safe.
const CurlCalls* LoadCurl();

// REQUIRES: LoadCurl() answered the calls once. Every handle of the mail kit
// and of the FTP files comes from a call that loaded them first.
const CurlCalls& Curl();

} // namespace plat
