#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

// A folder of the running test's own under the test temporary folder: made
// empty when constructed, removed with everything in it when destroyed. As
// a fixture member it goes after TearDown, however the test ended (a failed
// ASSERT too), and files that the test made read-only go with it.
class TestFolder {
public:
    // The folder's name is the prefix, the process id and the test's name
    // (a parameterised test's "/" made "_", so that the name is one folder).
    explicit TestFolder(const std::string& prefix) {
        std::string name = prefix + std::to_string(::getpid());
        if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("_") + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = std::filesystem::path(::testing::TempDir()) / name;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() {
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_all,
                std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of an entry in the folder, as fs::path's operator/ gives it.
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // The path of a file in the folder.
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_; // absolute: the test may change the current folder
};
