/*
 * Writes small settings files into a temporary folder and checks what LoadServerSettings makes of
 * them for a given host and port. The tests cover a matching section, a file with loose
 * permissions, values that do not fit and the rules for a publisher certificate. A refused value
 * or file shows up as the default, not as an error.
 */
#include "host/server/server_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// 64 hex digits with capitals in the first half only; the loaded digest is expected in lower case
// throughout.
const char kDigest[] = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";

class ServerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("qn_settings_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "servers.ini").string();
        // The section for another server comes first with a key of its own, so taking the first
        // key found would fail. The spaces around one equals sign are part of the test.
        std::ofstream(path_) << "[other:1]\nTrustedKey=" << std::string(64, 'a') << "\n"
                             << "[srv.example:4000]\n"
                             << "TrustedKey = " << kDigest << "\n"
                             << "AllowPlainSession=1\nTimeOut=5\nLargestMessage=2048\n";
        ::chmod(path_.c_str(), 0600);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string path_;
};

TEST_F(ServerSettingsTest, TheHostAndPortSectionIsRead) {
    const ServerSessionSettings settings = LoadServerSettings(path_, "srv.example", 4000);
    EXPECT_EQ(settings.trustedKeyDigest, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    EXPECT_TRUE(settings.allowPlainSession);
    // The file gives seconds and the setting holds milliseconds: 5 becomes 5000.
    EXPECT_EQ(settings.timeoutMs, 5000);
    EXPECT_EQ(settings.largestMessage, 2048u);
    // Another port is another server: defaults.
    const ServerSessionSettings other = LoadServerSettings(path_, "srv.example", 4001);
    EXPECT_TRUE(other.trustedKeyDigest.empty());
    EXPECT_FALSE(other.allowPlainSession);
    EXPECT_EQ(other.timeoutMs, 120000);
    EXPECT_EQ(other.largestMessage, kDefaultLargestMessage);
}

TEST_F(ServerSettingsTest, AFileOthersMayWriteIsIgnored) {
    ::chmod(path_.c_str(), 0622);
    // Mode 0622 lets the group and others write, and then even the valid section for this server
    // counts for nothing.
    EXPECT_TRUE(LoadServerSettings(path_, "srv.example", 4000).trustedKeyDigest.empty());
}

TEST_F(ServerSettingsTest, InvalidValuesKeepTheirDefaults) {
    // Rewriting an existing file keeps its mode 0600, so the values are turned down for what they
    // are and not for the file's permissions. The last one is beyond 4294967295, the largest
    // 32-bit number.
    std::ofstream(path_)
        << "[h:1]\nTrustedKey=abc\nAllowPlainSession=yes\nTimeOut=0\nLargestMessage=99999999999\n";
    const ServerSessionSettings settings = LoadServerSettings(path_, "h", 1);
    EXPECT_TRUE(settings.trustedKeyDigest.empty());
    EXPECT_FALSE(settings.allowPlainSession);
    EXPECT_EQ(settings.timeoutMs, 120000);
    EXPECT_EQ(settings.largestMessage, kDefaultLargestMessage);
}

TEST_F(ServerSettingsTest, OnlyAPublisherCertificateNoOtherMayWriteIsTrusted) {
    const fs::path certificate = dir_ / "publisher.pem";
    struct Case {
        const char* what;
        std::string value;
        ::mode_t mode;
        bool trusted;
    };
    // The first two cases name the same file and differ only in its mode.
    const Case cases[] = {
        {"the owner's file", certificate.string(), 0644, true},
        {"a file others may write", certificate.string(), 0666, false},
        {"a relative path", "publisher.pem", 0644, false},
        {"a folder", dir_.string(), 0755, false},
        {"no such file", (dir_ / "none.pem").string(), 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is set again in each round, so the 0666 of one case does not carry over to the
        // next.
        std::ofstream(certificate) << "certificate";
        ::chmod(certificate.c_str(), c.mode);
        std::ofstream(path_) << "[h:1]\nTrustedPublisher=" << c.value << "\n";
        // A trusted path comes back unchanged and a refused one as an empty string.
        EXPECT_EQ(LoadServerSettings(path_, "h", 1).trustedPublisher, c.trusted ? c.value : std::string());
    }
}

} // namespace
