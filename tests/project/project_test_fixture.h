#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/message_text.h"
#include "project/project.h"

// Runs each test of a project in a fresh temporary directory (made current),
// with an empty message-text table and an error group that the project
// reports into; restores the current directory and removes the files after.
class ProjectDirTest : public ::testing::Test {
protected:
    explicit ProjectDirTest(const char* prefix) : prefix_(prefix) {}

    void SetUp() override {
        original_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               (prefix_ + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        errors_ = XiHandle<XiErrorGroupImp>(new XiErrorGroupImp());
        ClearStringTable();
    }
    void TearDown() override {
        ClearStringTable();
        std::filesystem::current_path(original_);
        std::filesystem::remove_all(dir_);
    }

    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::trunc);
        out << text;
    }
    // The codes of the errors reported so far, in order.
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < errors_->GetErrorCount(); ++i)
            codes.push_back(errors_->GetErrorAt(i)->GetCode());
        return codes;
    }
    // Every error reported so far as "code: message" lines.
    std::string Messages() const {
        std::string all;
        for (int32_t i = 0; i < errors_->GetErrorCount(); ++i)
            all += std::to_string(errors_->GetErrorAt(i)->GetCode()) + ": " +
                   errors_->GetErrorAt(i)->GetMessage().c_str() + "\n";
        return all;
    }

    std::string prefix_;               // start of the temporary directory's name
    std::filesystem::path original_;   // current directory before the test
    std::filesystem::path dir_;        // the test's own directory
    XiHandle<XiErrorGroupImp> errors_; // receives the project's errors
};
