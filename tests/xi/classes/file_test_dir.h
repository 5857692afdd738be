/*
 * Gives a test an empty folder that SetUp makes and TearDown deletes. A derived fixture that
 * overrides them must call this SetUp before it uses dir_, and this TearDown once it is done with
 * the folder.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh folder of the test's own under the test temporary folder, removed
// afterwards, with helpers to write and read whole files in it.
class FileTestDir : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps two test programs running the same test at once out of each other's
        // folder.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               (std::string("qn_files_") + info->name() + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // A test may have taken rights off the folder, and without them its entries could not be
        // deleted.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir_;
};
