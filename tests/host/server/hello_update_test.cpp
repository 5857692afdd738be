#include "host/server/hello_update.h"

#include <gtest/gtest.h>

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/blob.h"
#include "fake_server.h"
#include "host/server/executable_signature.h"
#include "host/server/socket_thread.h"
#include "platform/os/library.h"
#include "xin/services/crypt.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A self-signed publisher: its key and certificate, the certificate also
// as a PEM file.
struct Publisher {
    // Both pointers are owned and freed by the destructor, so a Publisher must not be copied; the
    // tests keep it in a unique_ptr or as a local.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::string pem;

    Publisher(const fs::path& file, const char* name) : pem(file.string()) {
        key = EVP_RSA_gen(2048);
        cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // The certificate is valid from now for 3600 seconds. It is made anew for each test, so it
        // does not expire between runs.
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
        X509_set_issuer_name(cert, X509_get_subject_name(cert));
        // Signing comes last because the signature covers the serial, dates, key and names set
        // above. Issuer equals subject and the key is its own, which makes the certificate
        // self-signed.
        X509_sign(cert, key, EVP_sha256());
        FILE* out = std::fopen(pem.c_str(), "w");
        PEM_write_X509(out, cert);
        std::fclose(out);
    }
    ~Publisher() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // The program with this publisher's signature appended.
    Bytes Sign(const Bytes& program) const {
        // The BIO reads the program's memory without copying it, so program has to stay unchanged
        // until the BIO is freed.
        BIO* data = BIO_new_mem_buf(program.data(), static_cast<int>(program.size()));
        // CMS_BINARY keeps line ends from being translated, which would change the signed bytes.
        // CMS_DETACHED leaves the program out of the signature, as it already stands in front of
        // it in the result.
        CMS_ContentInfo* cms = CMS_sign(cert, key, nullptr, data, CMS_BINARY | CMS_DETACHED);
        BIO* der = BIO_new(BIO_s_mem());
        i2d_CMS_bio(der, cms);
        char* bytes = nullptr;
        // The pointer leads into the BIO's own memory, so the bytes are copied out before
        // BIO_free.
        const long size = BIO_get_mem_data(der, &bytes);
        Bytes signature(bytes, bytes + size);
        BIO_free(der);
        CMS_ContentInfo_free(cms);
        BIO_free(data);
        Bytes signedProgram = program;
        AppendSignatureTrailer(signedProgram, signature);
        return signedProgram;
    }
};

// Name first, value second: the same order in which Groups reads a capability from the hello.
XiResNode Option(const char* name, const char* value) {
    return CompositeNode(kServerTagCapability,
                         {StringNode(kServerTagName, name), StringNode(kServerTagCapabilityValue, value)});
}

// The hello's groups as "name=value", in order.
std::vector<std::string> Groups(const XiNetworkResource& hello) {
    std::vector<std::string> groups;
    const XiResNodeImp* body = hello->GetRoot()->ChildAt(0);
    for (int32_t i = 0; i < body->GetChildCount(); ++i) {
        const XiResNodeImp* group = body->ChildAt(i);
        // The hello also holds its version and the update wish, which are not groups and are left
        // out of the comparison.
        if (group->GetKeywordId() != kServerTagCapability)
            continue;
        groups.push_back(std::string(group->ChildAt(0)->GetValue().AsString().c_str()) + "=" +
                         group->ChildAt(1)->GetValue().AsString().c_str());
    }
    return groups;
}

class HelloUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("qn_hello_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "keys");
        xin_test::CryptContainerFolderSet((dir_ / "keys").c_str());
        saved_ = fs::current_path();
        fs::current_path(dir_);
        errors_ = XiHandle<XiErrorGroupImp>(new XiErrorGroupImp());
        publisher_ = std::make_unique<Publisher>(dir_ / "publisher.pem", "Publisher");
        { std::ofstream("running.exe") << "old program"; }
        hooks_.applicationName = "App";
        // This path is expected back after -R in the arguments of a started update.
        hooks_.runningExecutable = (dir_ / "running.exe").string();
        hooks_.arguments = {"--host=h", "--name=App"};
        hooks_.publisherCertificate = publisher_->pem;
        // A made-up library name: each test that cares maps it to the test library or to nothing
        // with SetLibraryPath.
        hooks_.patchLibrary = "qn-test-patch-library";
        hooks_.setServerFlag = [this](bool flag) { log_.push_back(flag ? "flag on" : "flag off"); };
        hooks_.warn = [this](const std::string& text) { log_.push_back("warning: " + text); };
        hooks_.launch = [this](int fd, const std::string& path, const std::vector<std::string>& arguments) {
            // What starts is what the descriptor holds.
            Bytes started(static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
            ::pread(fd, started.data(), started.size(), 0);
            // Builds "start", the file name, 1 or 0, then the arguments. The 1 means that the
            // descriptor holds exactly the bytes of launched_, so a test must set launched_ before
            // it connects.
            std::string line = "start " + fs::path(path).filename().string() + " " +
                               std::to_string(started.size() == launched_.size() && started == launched_);
            for (const std::string& argument : arguments)
                line += " " + argument;
            log_.push_back(line);
            return 2; // as if it could not start: the hello goes on
        };
    }
    void TearDown() override {
        // The client goes first, as the server's handler may still be waiting in its last
        // ReadFrame on that connection.
        thread_.reset();
        server_.reset();
        // The mapping is not part of the fixture object and would otherwise carry over into the
        // next test.
        plat::SetLibraryPath("qn-test-patch-library", nullptr);
        // The folder must stop being the current directory before it is removed.
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }
    // A server that answers the hello with the answer and keeps the hello.
    CXINSocketThread& Serve(XiResNode answer) {
        server_ = std::make_unique<FakeServer>([this, answer](FakeServer& s) {
            FakeServer::Frame frame;
            XiNetworkResource hello = s.ReadMessage(&frame);
            {
                // The handler stores the hello for the test to look at later; the mutex guards
                // this write.
                std::lock_guard<std::mutex> lock(mutex_);
                hello_ = hello;
                helloFrame_ = frame;
            }
            // The 9 is the server's own sequence number. The hello's sequence goes along as the
            // one replied to, which ties the answer to it.
            s.Send(answer, 9, frame.header.sequence);
            // Waits for a further frame so that the handler does not return while the client is
            // still using the session.
            s.ReadFrame();
        });
        // Default settings name no trusted key digest, so these sessions run without encryption.
        thread_ = std::make_unique<CXINSocketThread>(ServerSessionSettings());
        thread_->SetServer("127.0.0.1", server_->GetPort());
        thread_->Start();
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(thread_->WaitConnected());
        return *thread_;
    }
    // Ends client and server in the same order as TearDown. The reference that Serve returned is
    // dangling afterwards, so socket options must be read before this call, while hello_ and
    // helloFrame_ are read after it.
    void Finish() {
        thread_.reset();
        server_.reset();
    }

    fs::path dir_, saved_;
    XiHandle<XiErrorGroupImp> errors_;
    std::unique_ptr<Publisher> publisher_;
    ServerUpdateHooks hooks_;
    // The hooks append here in the order they are called, and the loops clear it before each case.
    std::vector<std::string> log_;
    Bytes launched_; // what a start is expected to find
    std::unique_ptr<FakeServer> server_;
    std::unique_ptr<CXINSocketThread> thread_;
    std::mutex mutex_;
    XiNetworkResource hello_;
    FakeServer::Frame helloFrame_;
};

TEST_F(HelloUpdateTest, TheHelloOffersWhatThisClientCanAndOnlyOptionsAreSet) {
    struct Case {
        const char* what;
        bool library;
        std::vector<std::string> groups;
    };
    const Case cases[] = {
        {"without the patch library",
         false,
         {"ZipResources=True", "Timestamps=True", "Encrypt=True", "ViewFields2=T"}},
        {"with it",
         true,
         {"RTPatch=True", "ZipResources=True", "Timestamps=True", "Encrypt=True", "ViewFields2=T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null path stands for a machine without the patch library. The only difference expected
        // in the hello is RTPatch=True at the front of the groups.
        plat::SetLibraryPath("qn-test-patch-library", c.library ? QN_TEST_PATCH_LIBRARY : nullptr);
        log_.clear();
        CXINSocketThread& thread =
            Serve(MessageWith({Option("ZipResources", "True"), Option("Timestamps", "True")}));
        EXPECT_TRUE(ConnectAndUpdate(thread, true, errors_, hooks_));
        EXPECT_STREQ(thread.GetSocketOption("ZipResources").c_str(), "True");
        // Encrypt was offered by the client but is not in the server's answer, so it stays unset:
        // an offer alone sets no option.
        EXPECT_STREQ(thread.GetSocketOption("Encrypt").c_str(), "");
        Finish();
        ASSERT_TRUE(hello_.IsSet());
        EXPECT_EQ(helloFrame_.header.flags, 0u); // neither zipped nor encrypted
        const XiResNodeImp* body = hello_->GetRoot()->ChildAt(0);
        EXPECT_EQ(body->GetKeywordId(), kServerTagHello);
        EXPECT_EQ(body->ChildAt(0)->GetKeywordId(), kServerTagVersion);
        EXPECT_EQ(body->ChildAt(1)->GetKeywordId(), kServerTagUpdateWanted);
        EXPECT_TRUE(body->ChildAt(1)->GetValue().AsBoolean());
        EXPECT_EQ(Groups(hello_), c.groups);
        // An answer with neither executable nor patch calls no hook at all.
        EXPECT_TRUE(log_.empty());
        EXPECT_EQ(errors_->GetErrorCount(), 0);
        EXPECT_FALSE(fs::exists("qn_tmp1.exe"));
    }
}

// The order of the answer's nodes matters: the option comes after the error, so its staying empty
// shows that reading stopped there. ConnectAndUpdate still returns true, so a caller has to look
// at the error group too.
TEST_F(HelloUpdateTest, TheServersErrorEndsTheReading) {
    CXINSocketThread& thread = Serve(MessageWith(
        {BinaryNode(4020, {}), StringNode(kServerTagError, "too old"), Option("ZipResources", "True")}));
    EXPECT_TRUE(ConnectAndUpdate(thread, false, errors_, hooks_));
    EXPECT_STREQ(thread.GetSocketOption("ZipResources").c_str(), "");
    ASSERT_EQ(errors_->GetErrorCount(), 1);
    EXPECT_EQ(errors_->GetErrorAt(0)->GetCode(), kServerErrorText);
    EXPECT_STREQ(errors_->GetErrorAt(0)->GetMessage().c_str(), "too old");
    EXPECT_TRUE(log_.empty()); // a 4020 that is no boolean sets nothing
}

TEST_F(HelloUpdateTest, OnlyAnExecutableOfTheTrustedPublisherIsStarted) {
    const Bytes program = {'n', 'e', 'w'};
    // A complete publisher with its own key. Its signature is well formed, but its certificate is
    // not the one set in the hooks.
    Publisher other(dir_ / "other.pem", "Other");
    struct Case {
        const char* what;
        Bytes sent;
        std::string certificate;
        bool starts;
    };
    const Case cases[] = {
        {"signed by the publisher", publisher_->Sign(program), publisher_->pem, true},
        {"unsigned", program, publisher_->pem, false},
        {"signed by another", other.Sign(program), publisher_->pem, false},
        {"a damaged signature",
         [&] {
             Bytes b = publisher_->Sign(program);
             // Flips a bit of the program, not of the signature: 'n' (0x6E) becomes 'o' (0x6F), so
             // the signature no longer matches the content.
             b[0] ^= 1;
             return b;
         }(),
         publisher_->pem, false},
        {"no publisher set", publisher_->Sign(program), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        // The whole sent file is expected at the start, signature trailer included.
        launched_ = c.sent;
        hooks_.publisherCertificate = c.certificate;
        CXINSocketThread& thread = Serve(MessageWith(
            {BinaryNode(kServerTagExecutable, c.sent), Option("Timestamps", "True"), LongNode(0, 0)}));
        EXPECT_TRUE(ConnectAndUpdate(thread, true, errors_, hooks_));
        // The hello goes on after the update in every case.
        EXPECT_STREQ(thread.GetSocketOption("Timestamps").c_str(), "True");
        Finish();
        // The launch hook returns 2, so an accepted program logs its start and then a warning, 2
        // lines. A refused one logs just the warning, 1 line.
        ASSERT_EQ(log_.size(), c.starts ? 2u : 1u); // a start that failed warns
        if (c.starts) {
            EXPECT_EQ(log_[0], "start qn_tmp1.exe 1 --host=h --name=App -R " + hooks_.runningExecutable);
            EXPECT_TRUE(fs::exists("qn_tmp1.exe"));
            // Read, write and execute for the owner and nothing for group or others. The mask
            // drops the special bits above 0777.
            EXPECT_EQ(fs::status("qn_tmp1.exe").permissions() & fs::perms::all, fs::perms::owner_all);
        } else {
            // A result of 0 from rfind with position 0 means that the line begins with this text.
            EXPECT_EQ(log_[0].rfind("warning: The update", 0), 0u) << log_[0];
            EXPECT_FALSE(fs::exists("qn_tmp1.exe"));
        }
    }
}

TEST_F(HelloUpdateTest, APatchIsAppliedOnlyThroughTheLibraryAndLeftoversGo) {
    // These bytes are sent as the patch and also expected as the patched program, so they carry
    // the publisher's signature.
    const Bytes patched = publisher_->Sign({'p', 'a', 't', 'c', 'h', 'e', 'd'});
    struct Case {
        const char* what;
        bool library;
        const char* status;
        std::string first; // the first line of the log
    };
    const Case cases[] = {
        {"status 0", true, "0", "start qn_tmp1.exe 1"},
        {"status 36", true, "36", "warning: Patch failed. The files on this machine do not match"},
        {"status 7", true, "7", "warning: Patch failed, error #7"},
        {"no library", false, "0", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the library the patch is passed over silently: no hook runs, and the case
        // expects "(none)".
        plat::SetLibraryPath("qn-test-patch-library", c.library ? QN_TEST_PATCH_LIBRARY : nullptr);
        ::setenv("QN_TEST_PATCH_STATUS", c.status, 1);
        // Only RTA followed by exactly five digits counts as a leftover. The others have four
        // digits, six digits, or a letter in the last place.
        for (const char* name : {"RTA12345", "RTA1234", "RTA123456", "RTA1234X"})
            std::ofstream{name} << "x";
        log_.clear();
        launched_ = patched;
        CXINSocketThread& thread =
            Serve(MessageWith({BinaryNode(kServerTagPatch, patched), Option("Timestamps", "True")}));
        EXPECT_TRUE(ConnectAndUpdate(thread, true, errors_, hooks_));
        EXPECT_STREQ(thread.GetSocketOption("Timestamps").c_str(), "True");
        Finish();
        // Gives an empty log a text of its own, so that all four cases go through the same prefix
        // check.
        const std::string first = log_.empty() ? "(none)" : log_[0];
        EXPECT_EQ(first.rfind(c.first, 0), 0u) << first;
        EXPECT_FALSE(fs::exists("patch.rtp"));
        EXPECT_FALSE(fs::exists("qn_tmp1"));
        // The leftover is gone whenever the library is there, also after status 36 or 7, and stays
        // when it is not.
        EXPECT_EQ(fs::exists("RTA12345"), !c.library);
        for (const char* kept : {"RTA1234", "RTA123456", "RTA1234X"})
            EXPECT_TRUE(fs::exists(kept)) << kept;
        // All cases share one folder, so the started program and the leftover are removed before
        // the next case.
        fs::remove("qn_tmp1.exe");
        fs::remove("RTA12345");
    }
    ::unsetenv("QN_TEST_PATCH_STATUS");
}

TEST_F(HelloUpdateTest, AnAgreedKeyWithoutEncryptionAcceptedEndsTheSession) {
    struct Case {
        const char* what;
        bool answers; // else the server closes instead of answering the hello
    };
    for (const Case& c : {Case{"an answer without Encrypt", true}, Case{"no answer", false}}) {
        SCOPED_TRACE(c.what);
        // The group is shared by both cases, and each expects exactly one error of its own.
        errors_->Clear();
        Bytes key;
        const bool answers = c.answers;
        // Plays the server's side of the key agreement: it sends its key, takes the client's
        // session key, confirms encryption, and then reads the hello. The key is captured by
        // reference because it is made only after the server exists.
        server_ = std::make_unique<FakeServer>([&key, answers](FakeServer& s) {
            FakeServer::Frame frame;
            s.ReadMessage(&frame);
            s.Send(MessageWith({BinaryNode(kServerTagServerKey, key)}), 1, frame.header.sequence);
            XiNetworkResource offer = s.ReadMessage(&frame);
            const XiHandle<XiBlobImp>& b = offer->GetRoot()->ChildAt(0)->GetBlob();
            if (!s.AcceptSessionKey(Bytes(b->GetData(), b->GetData() + b->GetSize())))
                return;
            s.Send(MessageWith({StringNode(kServerTagEncryptionAccepted, "")}), 2, frame.header.sequence);
            s.ReadMessage(&frame);
            if (!answers)
                return s.Close();
            // The frame is encrypted with the agreed key, but the options in it do not include
            // Encrypt, and that is what must end the session.
            s.Send(MessageWith({Option("ZipResources", "True")}), 3, frame.header.sequence,
                   kMessageEncrypted);
            s.ReadFrame();
        });
        // Filled in before the client starts; the handler first uses the key after the client's
        // first message.
        key = server_->MakeKey();
        ServerSessionSettings settings;
        // The digest of this very key makes the client accept the server, so it has to be computed
        // after MakeKey.
        settings.trustedKeyDigest = ServerKeyDigest(key.data(), static_cast<uint32_t>(key.size()));
        thread_ = std::make_unique<CXINSocketThread>(settings);
        thread_->SetServer("127.0.0.1", server_->GetPort());
        thread_->Start();
        ASSERT_TRUE(thread_->WaitConnected());
        thread_->ConnectToApplication("App", errors_);
        // These two checks make sure that the agreement itself succeeded, so the failure below can
        // only come from the hello.
        ASSERT_EQ(errors_->GetErrorCount(), 0);
        ASSERT_TRUE(thread_->IsKeyAgreed());
        // Both cases must end alike, with false and one connection error, whether the answer lacks
        // Encrypt or does not come.
        EXPECT_FALSE(ConnectAndUpdate(*thread_, false, errors_, hooks_));
        ASSERT_EQ(errors_->GetErrorCount(), 1);
        EXPECT_EQ(errors_->GetErrorAt(0)->GetCode(), kServerConnectFailed);
        EXPECT_STREQ(errors_->GetErrorAt(0)->GetMessage().c_str(),
                     "Could not connect to application 'App'.  Verify that the application name is correct.");
        EXPECT_STREQ(thread_->GetSocketOption("ZipResources").c_str(), ""); // nothing of the answer was taken
        // The handler holds a reference to key, which lives only for this round, so the server has
        // to be gone before the round ends.
        Finish();
    }
}

} // namespace
