#pragma once

#include <cstdint>
#include <string>

// The mail kit: sends one message over SMTP with libcurl. Failures are
// negative codes: -N for libcurl's code N, and the kit's own codes below
// that libcurl never gives.
namespace plat {

// The kit's own failure codes.
enum SmtpKitCode : int32_t {
    kSmtpBadSender = -1001,    // the sender holds no address <local@domain>
    kSmtpLineBreak = -1002,    // CR or LF in an address, name, subject or login
    kSmtpPlainLogin = -1003,   // a password would travel without TLS
    kSmtpUnreadable = -1004,   // an attachment or image cannot be read
    kSmtpNoRecipient = -1005,  // no recipient, copy or blind-copy address
    kSmtpBadRecipient = -1006, // a recipient without a usable address
    kSmtpNoServer = -1007,     // no server given
};

// How the user's installation lets mail travel; read from the settings
// file (see LoadSmtpSettings).
struct SmtpSettings {
    bool allowPlainLogin = false; // a password may be sent over a connection without TLS
    std::string certificateFile;  // certificates to trust beside the system's
};

// The settings of "qncorvel/mail.ini" in the user's configuration folder
// (XDG_CONFIG_HOME, else ~/.config): lines "AllowPlainLogin=1" and
// "CertificateFile=<path>". Defaults when the file is missing or others
// than its owner may write it.
SmtpSettings LoadSmtpSettings();

// One message. Address lists are comma-separated; each item is an address,
// or a name followed by the address in angle brackets. File lists
// (attachments, inline images) are comma-separated paths; an inline image
// is named in the HTML as "cid:" followed by its file name.
struct SmtpMessage {
    std::string server; // host name or address; "smtps://host" connects with TLS at once
    int32_t port = -1;  // used when greater than 0; else 25 (465 for smtps)
    bool login = false; // authenticate with user and password
    std::string user, password;
    std::string sender; // "Name <local@domain>" or "<local@domain>"
    std::string recipients, copies, blindCopies;
    std::string subject;
    std::string body; // plain text, or HTML when html is set
    bool html = false;
    std::string images;      // HTML only
    std::string alternative; // HTML only: the plain-text part
    std::string attachments;
    int32_t timeoutMs = 60000; // for each server response
    SmtpSettings settings;
};

// kSmtpBadSender unless the text holds "<local@domain>" with text on both
// sides of the at sign; else 0.
int32_t SmtpCheckAddress(const std::string& sender);
// Connects, greets (with STARTTLS when the server offers it, demanded when
// a password is sent), logs in when asked and sends; 0 or a negative code.
// Texts are Windows-1252.
int32_t SmtpSend(const SmtpMessage& message);
// The text of a negative code, at most 80 characters; empty for others.
std::string SmtpErrorText(int32_t code);

} // namespace plat
