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

struct CurlCalls {
    decltype(&::curl_easy_cleanup) curl_easy_cleanup = nullptr;
    decltype(&::curl_easy_escape) curl_easy_escape = nullptr;
    decltype(&::curl_easy_getinfo) curl_easy_getinfo = nullptr;
    decltype(&::curl_easy_init) curl_easy_init = nullptr;
    decltype(&::curl_easy_perform) curl_easy_perform = nullptr;
    decltype(&::curl_easy_reset) curl_easy_reset = nullptr;
    decltype(&::curl_easy_setopt) curl_easy_setopt = nullptr;
    decltype(&::curl_easy_strerror) curl_easy_strerror = nullptr;
    decltype(&::curl_easy_unescape) curl_easy_unescape = nullptr;
    decltype(&::curl_free) curl_free = nullptr;
    decltype(&::curl_global_init) curl_global_init = nullptr;
    decltype(&::curl_mime_addpart) curl_mime_addpart = nullptr;
    decltype(&::curl_mime_data) curl_mime_data = nullptr;
    decltype(&::curl_mime_encoder) curl_mime_encoder = nullptr;
    decltype(&::curl_mime_filedata) curl_mime_filedata = nullptr;
    decltype(&::curl_mime_free) curl_mime_free = nullptr;
    decltype(&::curl_mime_headers) curl_mime_headers = nullptr;
    decltype(&::curl_mime_init) curl_mime_init = nullptr;
    decltype(&::curl_mime_subparts) curl_mime_subparts = nullptr;
    decltype(&::curl_mime_type) curl_mime_type = nullptr;
    decltype(&::curl_slist_append) curl_slist_append = nullptr;
    decltype(&::curl_slist_free_all) curl_slist_free_all = nullptr;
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
