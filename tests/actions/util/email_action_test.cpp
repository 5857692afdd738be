/*
 * Sends mail through the EmailSend statement to a local server process and checks what came of it.
 * Send wraps the arguments in a script group, runs its first statement and returns its boolean
 * result, while the error outputs land in the variables text and code. The server, a Python
 * script, leaves a numbered .eml and .json file per accepted message in the mail folder, which
 * Sent, Summary and Envelope read back. A server must be started before its port can be put into
 * the arguments. Settings come from a private configuration folder, so the user's own are not
 * touched.
 */
#include "actions/util/email_action.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/smtp_kit.h"
#include "tests/actions/util/util_test_support.h"

namespace {

namespace fs = std::filesystem;
using utiltest::RunCommand;

// QN_UTIL_TEST_DIR has to be a string literal, since the path is joined at compile time.
const char* kSink = QN_UTIL_TEST_DIR "/smtp_sink.py";

// Ties the argument names used in the test scripts to their property numbers. It is built on the
// first call and shared by later ones, and an argument missing here could not be read by Send.
XiHandle<XiResCompositePropertyImp> Schema() {
    static XiHandle<XiResCompositePropertyImp> schema = utiltest::GroupSchema({
        {"EmailSend",
         3448,
         {{"Server", 3212},
          {"User", 3310},
          {"Password", 3258},
          {"Sender", 3150},
          {"Subject", 3213},
          {"Message", 3216},
          {"To", 3281},
          {"Cc", 3338},
          {"Bcc", 3339},
          {"Attachments", 3320},
          {"Html", 3686},
          {"Images", 3902},
          {"Alternative", 3903},
          {"ErrorText", 3204},
          {"ErrorCode", 3990},
          {"Port", 3858}}},
    });
    return schema;
}

using utiltest::Read;

class EmailActionTest : public utiltest::UtilActionsTest {
protected:
    // Prepares the folders for the server and the settings, points XDG_CONFIG_HOME at the private
    // one and declares the two output variables.
    void SetUp() override {
        UtilActionsTest::SetUp();
        here = fs::current_path();
        fs::create_directories(here / "mail");
        fs::create_directories(here / "config" / "qncorvel");
        // The old value is copied before setenv runs, as the pointer from getenv may not survive
        // it. The flag keeps an unset variable apart from one set to an empty string.
        const char* before = std::getenv("XDG_CONFIG_HOME");
        savedConfig = before ? before : "";
        hadConfig = before != nullptr;
        ::setenv("XDG_CONFIG_HOME", (here / "config").c_str(), 1);
        // Starting values that no error would produce by chance, so a test can tell whether the
        // statement wrote to its outputs.
        Declare("text", kXiTypeVarString, XiValue("untouched"));
        Declare("code", kXiTypeLongInt, XiValue(int32_t{1}));
    }
    // Stops the server first, which still uses the mail folder, and puts the environment back
    // before the base class cleans up.
    void TearDown() override {
        sink.Stop();
        if (hadConfig)
            ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        UtilActionsTest::TearDown();
    }
    // Starts the sink with the extra arguments; skips (fails under CI)
    // without python3-aiosmtpd.
    bool StartSink(std::vector<std::string> extra = {}) {
        // The command line is the interpreter, the script, its serve mode and the folder for
        // received mail; extra options such as --login follow.
        std::vector<std::string> arguments = {"/usr/bin/python3", kSink, "serve", (here / "mail").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return sink.Start(arguments);
    }
    // Importing the module in a separate interpreter shows by its exit code whether it is
    // installed.
    static bool HaveSink() { return RunCommand("/usr/bin/python3 -c 'import aiosmtpd'") == 0; }
    void Settings(const std::string& text) {
        // The stream is a temporary, so the file is written out and closed before its permissions
        // change. Opening it this way replaces earlier settings instead of adding to them.
        std::ofstream(here / "config" / "qncorvel" / "mail.ini") << text;
        fs::permissions(here / "config" / "qncorvel" / "mail.ini",
                        fs::perms::owner_read | fs::perms::owner_write);
    }
    // The server argument of the running sink.
    std::string Server() const { return "Server(\"127.0.0.1\") Port(" + std::to_string(sink.Port()) + ")"; }
    // False stands for a failed send as well as for a missing result. The read errors are checked
    // separately, so a misspelt script does not pass for a refused message.
    bool Send(const std::string& arguments) {
        XiResAction group =
            Group("EmailSend { " + arguments + " ErrorText(text) ErrorCode(code) }", Schema());
        EXPECT_EQ(readErrors->GetErrorCount(), 0);
        const XiValue result = Call(First(group));
        return result.IsSet() && result.AsBoolean();
    }
    int Sent() const {
        int count = 0;
        // Just the .eml files count, because an envelope in JSON lies beside each message.
        for (const auto& entry : fs::directory_iterator(here / "mail"))
            count += entry.path().extension() == ".eml" ? 1 : 0;
        return count;
    }
    // Messages are numbered from 1, so n equals Sent() right after the n-th delivery.
    std::string Envelope(int n) const { return Read(here / "mail" / (std::to_string(n) + ".json")); }
    // Lets the script boil the message down to its main headers and one line per part, which
    // spares the tests from comparing boundaries and encodings. The path is quoted for the shell.
    std::string Summary(int n) const {
        std::string out;
        EXPECT_EQ(RunCommand("/usr/bin/python3 " + std::string(kSink) + " summary '" +
                                 (here / "mail" / (std::to_string(n) + ".eml")).string() + "'",
                             &out),
                  0)
            << out;
        return out;
    }
    // The text is copied into the returned string before the temporary value behind c_str() goes
    // away.
    std::string ErrorText() { return Value("text").AsString().c_str(); }
    int32_t ErrorCode() { return Value("code").AsInt(); }

    fs::path here;
    utiltest::PeerProcess sink;
    std::string savedConfig;
    bool hadConfig = false;
};

// Each row spoils one thing in an otherwise complete message and names the code expected for it. A
// working server is running throughout, so a count of zero at the end shows that the faults
// stopped the messages and not a lack of connection.
TEST_F(EmailActionTest, AMessageThatCannotGoFailsWithItsCodeAndTextAndSendsNothing) {
    UTIL_REQUIRE(HaveSink(), "python3-aiosmtpd");
    ASSERT_TRUE(StartSink());
    // This attachment exists, so the row listing a.txt and gone.txt can fail over the second name
    // alone.
    std::ofstream(here / "a.txt") << "x";
    // A line break ends a mail header, so this subject would begin a Bcc header of its own if it
    // were sent as it stands. Variables carry the breaks into the script.
    Declare("subjectBreak", kXiTypeVarString, XiValue("x\r\nBcc: c@x.org"));
    Declare("toBreak", kXiTypeVarString, XiValue("b@example.org\nc@example.org"));
    Declare("senderBreak", kXiTypeVarString, XiValue("Ann\r\n <a@example.org>"));
    struct Case {
        const char* name;
        std::string arguments;
        int32_t code;
    } cases[] = {
        {"a sender without angle brackets", "Sender(\"a@example.org\") To(\"b@example.org\")",
         plat::kSmtpBadSender},
        {"nothing before the at sign", "Sender(\"Ann <@example.org>\") To(\"b@example.org\")",
         plat::kSmtpBadSender},
        {"a line break in the subject",
         "Sender(\"<a@example.org>\") To(\"b@example.org\") Subject(subjectBreak)", plat::kSmtpLineBreak},
        {"a line break in a recipient", "Sender(\"<a@example.org>\") To(toBreak)", plat::kSmtpLineBreak},
        {"a line break in the sender's name", "Sender(senderBreak) To(\"b@example.org\")",
         plat::kSmtpLineBreak},
        {"a recipient without an address", "Sender(\"<a@example.org>\") To(\"b@example.org, Bob\")",
         plat::kSmtpBadRecipient},
        {"no recipient", "Sender(\"<a@example.org>\") To(\"\")", plat::kSmtpNoRecipient},
        {"an attachment that is not there",
         "Sender(\"<a@example.org>\") To(\"b@example.org\") Attachments(\"a.txt, gone.txt\")",
         plat::kSmtpUnreadable},
        {"a password and a server without TLS",
         "Sender(\"<a@example.org>\") To(\"b@example.org\") Password(\"secret\")", plat::kSmtpPlainLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)Value("text").AssignValue(XiValue("untouched"));
        // The row's arguments come last. In the subject row Subject therefore appears twice, and
        // the expected code shows that the later one counts.
        EXPECT_FALSE(Send(Server() + " Subject(\"s\") Message(\"m\") " + c.arguments));
        EXPECT_EQ(ErrorCode(), c.code);
        // The text is looked up from the code, so the two outputs must agree.
        EXPECT_EQ(ErrorText(), plat::SmtpErrorText(c.code));
        EXPECT_FALSE(ErrorText().empty());
    }
    EXPECT_EQ(Sent(), 0);

    // A server that is not there: libcurl's code and text, at most 80 characters.
    sink.Stop();
    EXPECT_FALSE(Send(Server() + " Sender(\"<a@example.org>\") To(\"b@example.org\")"));
    // libcurl numbers a failed connection 7; the statement hands its codes out negated.
    EXPECT_EQ(ErrorCode(), -7);
    EXPECT_EQ(ErrorText(), "Couldn't connect to server");
}

// Compares the whole structure of a message with the expected one: headers and parts in the
// summary, the addresses handed to the server in the envelope.
TEST_F(EmailActionTest, AMessageArrivesWithItsHeadersPartsAndRecipients) {
    UTIL_REQUIRE(HaveSink(), "python3-aiosmtpd");
    ASSERT_TRUE(StartSink());
    std::ofstream(here / "notes.txt") << "the notes";
    // These bytes are no real picture, so the image/png expected below cannot have been read from
    // the content.
    std::ofstream(here / "logo.png") << "PNGDATA";
    const std::string notes = (here / "notes.txt").string();
    const std::string logo = (here / "logo.png").string();
    struct Case {
        const char* name;
        std::string arguments;
        std::string summary;
        std::string envelope;
    } cases[] = {
        {"plain, an empty copy list",
         "Subject(\"Hello\") Message(\"Body text\") To(\"Bob <b@example.org>\") Cc(\"\")",
         "Subject: Hello\nCc: None\nBcc: None\nmultipart/mixed\ntext/plain text=Body text\n",
         R"({"from": "a@example.org", "to": ["b@example.org"], "login": null, "tls": false})"},
        {"copies, blind copies and an attachment",
         "Subject(\"Files\") Message(\"See\") To(\"b@example.org, c@example.org\") Cc(\"d@example.org\") "
         "Bcc(\"e@example.org\") Attachments(\"" +
             notes + "\")",
         "Subject: Files\nCc: d@example.org\nBcc: None\nmultipart/mixed\ntext/plain text=See\n"
         "text/plain name=notes.txt text=the notes\n",
         R"({"from": "a@example.org", "to": ["b@example.org", "c@example.org", "d@example.org", "e@example.org"], "login": null, "tls": false})"},
        {"HTML with an image and its alternative",
         "Subject(\"Page\") Message(\"<p><img src='cid:logo.png'>Hi</p>\") Html(TRUE) Images(\"" + logo +
             "\") Alternative(\"Hi\") Attachments(\"" + notes + "\") To(\"b@example.org\")",
         "Subject: Page\nCc: None\nBcc: None\nmultipart/mixed\nmultipart/related\nmultipart/alternative\n"
         "text/plain text=Hi\ntext/html text=<p><img src='cid:logo.png'>Hi</p>\n"
         "image/png name=logo.png id=<logo.png> bytes=PNGDATA\n"
         "text/plain name=notes.txt text=the notes\n",
         R"({"from": "a@example.org", "to": ["b@example.org"], "login": null, "tls": false})"},
        {"not HTML: images and alternative left out",
         "Subject(\"Plain\") Message(\"Just text\") Images(\"" + logo +
             "\") Alternative(\"Other\") To(\"b@example.org\")",
         "Subject: Plain\nCc: None\nBcc: None\nmultipart/mixed\ntext/plain text=Just text\n",
         R"({"from": "a@example.org", "to": ["b@example.org"], "login": null, "tls": false})"},
        {"a subject beyond ASCII", "Subject(\"Gr\xFC\xDF\x65\") Message(\"x\") To(\"b@example.org\")",
         "Subject: Gr\xC3\xBC\xC3\x9F"
         "e\nCc: None\nBcc: None\nmultipart/mixed\ntext/plain text=x\n",
         R"({"from": "a@example.org", "to": ["b@example.org"], "login": null, "tls": false})"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Send(Server() + " Sender(\"Ann <a@example.org>\") " + c.arguments)) << ErrorText();
        // Must hold before the files are read, as n picks the message that this case has just
        // delivered.
        ASSERT_EQ(Sent(), ++n);
        EXPECT_EQ(Summary(n), c.summary);
        EXPECT_EQ(Envelope(n), c.envelope);
        EXPECT_EQ(ErrorText(), "untouched") << "success leaves the outputs alone";
        // 1 is the value from SetUp, so a success does not reset the code to zero.
        EXPECT_EQ(ErrorCode(), 1);
    }
}

// The server argument may itself name a port. Port(0), Port(-3) and no Port at all must leave it
// in force.
TEST_F(EmailActionTest, ThePortArgumentCountsOnlyAboveZero) {
    UTIL_REQUIRE(HaveSink(), "python3-aiosmtpd");
    ASSERT_TRUE(StartSink());
    // This address carries the sink's real port, so these sends succeed just when Port is ignored.
    const std::string url = "Server(\"smtp://127.0.0.1:" + std::to_string(sink.Port()) + "\")";
    const std::string rest =
        " Sender(\"<a@example.org>\") To(\"b@example.org\") Subject(\"s\") Message(\"m\")";
    EXPECT_TRUE(Send(url + " Port(0)" + rest)) << ErrorText();
    EXPECT_TRUE(Send(url + " Port(-3)" + rest)) << ErrorText();
    EXPECT_TRUE(Send(url + rest)) << ErrorText();
    // A port above zero replaces the one the server names.
    EXPECT_TRUE(Send("Server(\"smtp://127.0.0.1:1\") Port(" + std::to_string(sink.Port()) + ")" + rest))
        << ErrorText();
    // Three sends with the port in the address and one with the Port argument in its place.
    EXPECT_EQ(Sent(), 4);
}

TEST_F(EmailActionTest, ThePasswordLogsInWithTheUserOrTheSendersAddress) {
    UTIL_REQUIRE(HaveSink(), "python3-aiosmtpd");
    ASSERT_TRUE(StartSink({"--login", "a@example.org:secret"}));
    // The sink runs without TLS here, and a password would otherwise be refused with
    // kSmtpPlainLogin before sending.
    Settings("AllowPlainLogin=1\n");
    const std::string rest = " To(\"b@example.org\") Subject(\"s\") Message(\"m\") Password(\"secret\")";
    // No user: the address between the sender's brackets.
    EXPECT_TRUE(Send(Server() + " Sender(\"Ann <a@example.org>\")" + rest)) << ErrorText();
    ASSERT_EQ(Sent(), 1);
    EXPECT_NE(Envelope(1).find("\"login\": \"a@example.org\""), std::string::npos) << Envelope(1);
    // A user of its own replaces it; this one the server refuses.
    EXPECT_FALSE(Send(Server() + " Sender(\"Ann <a@example.org>\") User(\"bob\")" + rest));
    // 67 is libcurl's number for a denied login, negated like the connection error.
    EXPECT_EQ(ErrorCode(), -67);
    EXPECT_EQ(ErrorText(), "Login denied");
    // A user without a password logs in as nobody; this server wants a login.
    EXPECT_FALSE(
        Send(Server() + " Sender(\"<a@example.org>\") User(\"a@example.org\") To(\"b@example.org\")"));
    // Still the one message from the first send; neither of the two later attempts was delivered.
    EXPECT_EQ(Sent(), 1);
}

// Both ways to encryption are tried twice with the same message: first without the certificate in
// the settings, then with it. The password needs no AllowPlainLogin here, since it travels
// encrypted.
TEST_F(EmailActionTest, StartTlsOrSmtpsCarryThePasswordWhenTheCertificateIsTrusted) {
    UTIL_REQUIRE(HaveSink(), "python3-aiosmtpd");
    UTIL_REQUIRE(utiltest::HaveTool("openssl"), "openssl");
    const std::string cert = (here / "cert.pem").string();
    const std::string key = (here / "key.pem").string();
    std::string out;
    ASSERT_EQ(RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                         "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                             key + "' -out '" + cert + "'",
                         &out),
              0)
        << out;
    // An empty scheme starts in plain text and switches to TLS; smtps encrypts from the first
    // byte. The sink has to be told which to expect.
    struct Case {
        const char* name;
        std::vector<std::string> sinkArguments;
        const char* scheme;
    } cases[] = {
        {"STARTTLS", {"--login", "a@example.org:secret", "--tls", cert, key}, ""},
        {"smtps", {"--login", "a@example.org:secret", "--tls", cert, key, "--smtps"}, "smtps://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings of the case before would make the certificate trusted from the start and
        // spoil the first send. On the first pass there is no file, which remove accepts.
        fs::remove(here / "config" / "qncorvel" / "mail.ini");
        fs::remove_all(here / "mail"); // each sink counts its messages from 1
        fs::create_directories(here / "mail");
        ASSERT_TRUE(StartSink(c.sinkArguments));
        // Built after the start because the port belongs to the sink just launched.
        const std::string message = "Server(\"" + std::string(c.scheme) + "127.0.0.1\") Port(" +
                                    std::to_string(sink.Port()) +
                                    ") Sender(\"<a@example.org>\") To(\"b@example.org\") Subject(\"s\") "
                                    "Message(\"m\") Password(\"secret\")";
        // Not trusted: the certificate check fails and nothing is sent.
        EXPECT_FALSE(Send(message));
        // The sign is enough here: it marks a code from libcurl, as with -7 and -67 above.
        EXPECT_LT(ErrorCode(), 0);
        EXPECT_EQ(Sent(), 0);
        // The same text now succeeds, so the settings are looked up again for a later send and not
        // kept from the first.
        Settings("CertificateFile=" + cert + "\n");
        EXPECT_TRUE(Send(message)) << ErrorText();
        ASSERT_EQ(Sent(), 1);
        // Both must be recorded: the login alone would not show that the connection was encrypted.
        EXPECT_NE(Envelope(1).find("\"tls\": true"), std::string::npos) << Envelope(1);
        EXPECT_NE(Envelope(1).find("\"login\": \"a@example.org\""), std::string::npos) << Envelope(1);
        sink.Stop();
    }
}

} // namespace
