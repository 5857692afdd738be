#include "platform/os/smtp_kit.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/curl_calls.h"

namespace plat {

namespace {

constexpr size_t kErrorTextSize = 80;
constexpr const char* kCharset = "windows-1252";

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The items of a comma-separated list, trimmed; empty items dropped.
std::vector<std::string> Items(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        std::string item = Trim(list.substr(start, comma - start));
        if (!item.empty())
            items.push_back(std::move(item));
        start = comma + 1;
    }
    return items;
}

// The address of an item: the text in angle brackets, else the item; empty
// when it is no address (no at sign with text on both sides).
std::string AddressOf(const std::string& item) {
    std::string address = item;
    const size_t open = item.find('<');
    if (open != std::string::npos) {
        const size_t close = item.find('>', open + 1);
        if (close == std::string::npos)
            return {};
        address = item.substr(open + 1, close - open - 1);
    }
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size())
        return {};
    if (address.find_first_of(" \t<>,") != std::string::npos)
        return {};
    return address;
}

std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], digits[n & 63]};
    }
    if (i + 1 == bytes.size()) {
        const uint32_t n = uint8_t(bytes[i]) << 16;
        out += {digits[n >> 18], digits[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], '='};
    }
    return out;
}

// A header text: as it stands when it is plain ASCII, else one encoded word.
std::string HeaderText(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return std::string("=?") + kCharset + "?B?" + Base64(text) + "?=";
    return text;
}

std::string DateHeader() {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[local.tm_wday], local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return text;
}

bool Readable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct CurlFree {
    void operator()(CURL* curl) const { Curl().curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { Curl().curl_slist_free_all(list); }
    void operator()(curl_mime* mime) const { Curl().curl_mime_free(mime); }
};
using Slist = std::unique_ptr<curl_slist, CurlFree>;

void Append(Slist& list, const std::string& text) {
    curl_slist* grown = Curl().curl_slist_append(list.get(), text.c_str());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

curl_mimepart* TextPart(curl_mime* mime, const std::string& text, const char* subtype) {
    curl_mimepart* part = Curl().curl_mime_addpart(mime);
    Curl().curl_mime_data(part, text.data(), text.size());
    const std::string type = std::string("text/") + subtype + "; charset=" + kCharset;
    Curl().curl_mime_type(part, type.c_str());
    Curl().curl_mime_encoder(part, "quoted-printable");
    return part;
}

void FilePart(curl_mime* mime, const std::string& path, bool inlineImage) {
    curl_mimepart* part = Curl().curl_mime_addpart(mime);
    Curl().curl_mime_filedata(part, path.c_str());
    Curl().curl_mime_encoder(part, "base64");
    if (!inlineImage)
        return;
    const std::string name = BaseName(path);
    curl_slist* headers = Curl().curl_slist_append(nullptr, ("Content-ID: <" + name + ">").c_str());
    headers =
        Curl().curl_slist_append(headers, ("Content-Disposition: inline; filename=\"" + name + "\"").c_str());
    Curl().curl_mime_headers(part, headers, 1);
}

// Nests the mime as one part of the parent, of the multipart subtype.
void NestPart(curl_mime* parent, curl_mime* child, const char* subtype) {
    curl_mimepart* part = Curl().curl_mime_addpart(parent);
    Curl().curl_mime_subparts(part, child);
    Curl().curl_mime_type(part, (std::string("multipart/") + subtype).c_str());
}

// The message's parts: text (or HTML with its alternative and images),
// then the attachments.
curl_mime* BuildBody(CURL* curl, const SmtpMessage& m) {
    curl_mime* top = Curl().curl_mime_init(curl);
    if (!m.html) {
        TextPart(top, m.body, "plain");
    } else {
        const std::vector<std::string> images = Items(m.images);
        curl_mime* related = images.empty() ? top : Curl().curl_mime_init(curl);
        if (m.alternative.empty()) {
            TextPart(related, m.body, "html");
        } else {
            curl_mime* alternative = Curl().curl_mime_init(curl);
            TextPart(alternative, m.alternative, "plain");
            TextPart(alternative, m.body, "html");
            NestPart(related, alternative, "alternative");
        }
        for (const std::string& image : images)
            FilePart(related, image, true);
        if (related != top)
            NestPart(top, related, "related");
    }
    for (const std::string& file : Items(m.attachments))
        FilePart(top, file, false);
    return top;
}

// Checks everything that goes into the headers and the envelope before a
// connection is made.
int32_t CheckMessage(const SmtpMessage& m, std::vector<std::string>& envelope) {
    if (Trim(m.server).empty())
        return kSmtpNoServer;
    for (const std::string* text : {&m.sender, &m.recipients, &m.copies, &m.blindCopies, &m.subject, &m.user,
                                    &m.server, &m.images, &m.attachments})
        if (HasLineBreak(*text))
            return kSmtpLineBreak;
    if (SmtpCheckAddress(m.sender) != 0)
        return kSmtpBadSender;
    for (const std::string* list : {&m.recipients, &m.copies, &m.blindCopies})
        for (const std::string& item : Items(*list)) {
            std::string address = AddressOf(item);
            if (address.empty())
                return kSmtpBadRecipient;
            envelope.push_back("<" + address + ">");
        }
    if (envelope.empty())
        return kSmtpNoRecipient;
    for (const std::string* list : {&m.attachments, &m.images}) {
        if (list == &m.images && !m.html)
            continue;
        for (const std::string& file : Items(*list))
            if (!Readable(file))
                return kSmtpUnreadable;
    }
    return 0;
}

std::string UrlOf(const SmtpMessage& m) {
    std::string server = Trim(m.server);
    std::string url = server.find("://") == std::string::npos ? "smtp://" + server : server;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    if (m.port <= 0)
        return url;
    // The port given replaces one the server text names.
    const size_t host = url.find("://") + 3;
    const size_t colon = url.rfind(':');
    if (colon != std::string::npos && colon >= host && url.find(']', colon) == std::string::npos &&
        url.find_first_not_of("0123456789", colon + 1) == std::string::npos)
        url.resize(colon);
    return url + ":" + std::to_string(m.port);
}

std::string ReadLine(const std::string& path, const std::string& key, bool& found) {
    std::ifstream in(path);
    std::string line;
    found = false;
    std::string value;
    while (std::getline(in, line)) {
        line = Trim(line);
        const size_t equals = line.find('=');
        if (equals == std::string::npos || Trim(line.substr(0, equals)) != key)
            continue;
        found = true;
        value = Trim(line.substr(equals + 1));
    }
    return value;
}

} // namespace

SmtpSettings LoadSmtpSettings() {
    SmtpSettings settings;
    std::string path;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        path = std::string(config) + "/qncorvel/mail.ini";
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        path = std::string(home) + "/.config/qncorvel/mail.ini";
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return settings;
    if (status.st_uid != ::getuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::fprintf(stderr, "qncorvel: %s is ignored: others than its owner may write it\n", path.c_str());
        return settings;
    }
    bool found = false;
    settings.allowPlainLogin = ReadLine(path, "AllowPlainLogin", found) == "1";
    settings.certificateFile = ReadLine(path, "CertificateFile", found);
    return settings;
}

int32_t SmtpCheckAddress(const std::string& sender) {
    const size_t open = sender.find('<');
    if (open == std::string::npos || sender.find('>', open + 1) == std::string::npos)
        return kSmtpBadSender;
    return AddressOf(sender.substr(open)).empty() ? kSmtpBadSender : 0;
}

int32_t SmtpSend(const SmtpMessage& m) {
    std::vector<std::string> envelope;
    if (const int32_t code = CheckMessage(m, envelope); code != 0)
        return code;
    if (!LoadCurl())
        return -static_cast<int32_t>(CURLE_FAILED_INIT);
    std::unique_ptr<CURL, CurlFree> curl(Curl().curl_easy_init());
    if (!curl)
        return -static_cast<int32_t>(CURLE_FAILED_INIT);
    CURL* c = curl.get();

    const std::string url = UrlOf(m);
    const std::string from = "<" + AddressOf(m.sender.substr(m.sender.find('<'))) + ">";
    Slist recipients;
    for (const std::string& address : envelope)
        Append(recipients, address);
    Slist headers;
    Append(headers, DateHeader());
    Append(headers, "From: " + Trim(m.sender));
    if (!Trim(m.recipients).empty())
        Append(headers, "To: " + Trim(m.recipients));
    if (!Trim(m.copies).empty())
        Append(headers, "Cc: " + Trim(m.copies));
    Append(headers, "Subject: " + HeaderText(m.subject));
    std::unique_ptr<curl_mime, CurlFree> body(BuildBody(c, m));

    Curl().curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    Curl().curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    Curl().curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    Curl().curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    Curl().curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    Curl().curl_easy_setopt(c, CURLOPT_MIMEPOST, body.get());
    const long seconds = m.timeoutMs > 0 ? (m.timeoutMs + 999) / 1000 : 60;
    Curl().curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, seconds);
    Curl().curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // A password travels only inside TLS unless the installation allows
    // otherwise; without one, TLS is taken when the server offers it.
    const bool demandTls = m.login && !m.settings.allowPlainLogin;
    Curl().curl_easy_setopt(c, CURLOPT_USE_SSL,
                            demandTls ? static_cast<long>(CURLUSESSL_ALL)
                                      : static_cast<long>(CURLUSESSL_TRY));
    if (!m.settings.certificateFile.empty())
        Curl().curl_easy_setopt(c, CURLOPT_CAINFO, m.settings.certificateFile.c_str());
    if (m.login) {
        Curl().curl_easy_setopt(c, CURLOPT_USERNAME, m.user.c_str());
        Curl().curl_easy_setopt(c, CURLOPT_PASSWORD, m.password.c_str());
    }
    const CURLcode result = Curl().curl_easy_perform(c);
    if (result == CURLE_OK)
        return 0;
    if (result == CURLE_USE_SSL_FAILED && demandTls)
        return kSmtpPlainLogin;
    return -static_cast<int32_t>(result);
}

std::string SmtpErrorText(int32_t code) {
    std::string text;
    switch (code) {
    case kSmtpBadSender:
        text = "The sender holds no address in angle brackets";
        break;
    case kSmtpLineBreak:
        text = "A line break in an address, the subject or the login";
        break;
    case kSmtpPlainLogin:
        text = "The server offers no TLS: the password is not sent";
        break;
    case kSmtpUnreadable:
        text = "An attachment or image cannot be read";
        break;
    case kSmtpNoRecipient:
        text = "No recipient";
        break;
    case kSmtpBadRecipient:
        text = "A recipient without a valid address";
        break;
    case kSmtpNoServer:
        text = "No mail server";
        break;
    default:
        if (code < 0 && code > -static_cast<int32_t>(CURL_LAST) && LoadCurl())
            text = Curl().curl_easy_strerror(static_cast<CURLcode>(-code));
        break;
    }
    if (text.size() > kErrorTextSize)
        text.resize(kErrorTextSize);
    return text;
}

} // namespace plat
