#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/raw_file.h"

namespace {

// A whole buffer lands after what the descriptor already wrote, byte for
// byte; a descriptor that cannot be written reports the failure.
TEST(RawFileTest, WriteAllPutsEveryByteAtThePositionOrFails) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(testing::TempDir()) / ("qn-raw-write-" + std::to_string(getpid()));
    std::vector<uint8_t> bytes(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);

    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(plat::RawWriteAll(fd, "head", 4));
    ASSERT_TRUE(plat::RawWriteAll(fd, bytes.data(), bytes.size()));
    ASSERT_TRUE(plat::RawWriteAll(fd, bytes.data(), 0));
    ::close(fd);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(back.size(), bytes.size() + 4);
    EXPECT_EQ(std::string(back.begin(), back.begin() + 4), "head");
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin() + 4));

    const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_FALSE(plat::RawWriteAll(readOnly, "x", 1));
    ::close(readOnly);
    EXPECT_FALSE(plat::RawWriteAll(-1, "x", 1));
    fs::remove(path);
}

} // namespace
