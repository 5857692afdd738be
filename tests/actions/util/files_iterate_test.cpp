// FilesIterate over a real folder tree: which entries the pattern takes,
// what the targets receive, and how the body's status ends the walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actions/util/files_iterate_action.h"
#include "core/date_time.h"
#include "tests/actions/util/util_test_support.h"
#include "xi/classes/disk_files.h"
#include "xi/classes/file_protocols.h"

namespace {

namespace fs = std::filesystem;

XiHandle<XiResCompositePropertyImp> Schema() {
    static XiHandle<XiResCompositePropertyImp> schema = [] {
        auto body = XiMake<XiResCompositePropertyImp>(XiString("Body"), 3294);
        for (const auto& [name, id] : {std::pair{"Do", 1002}, {"Break", 1019}, {"Abort", 1018}})
            body->AddProperty(dbtest::Simple(name, id, kXiKindExpression), 1);
        auto iterate = XiMake<XiResCompositePropertyImp>(XiString("FilesIterate"), 4007);
        iterate->SetRepeatable(true);
        for (const auto& [name, id] : {std::pair{"Pattern", 3090},
                                       {"Name", 3058},
                                       {"IsDirectory", 3652},
                                       {"Time", 3855},
                                       {"Size", 3315},
                                       {"Progress", 3329}})
            iterate->AddProperty(dbtest::Simple(name, id, id == 3329 ? kXiKindBoolean : kXiKindExpression),
                                 1);
        iterate->AddProperty(XiResProperty(body), 1);
        auto group = XiMake<XiResCompositePropertyImp>(XiString("Group"), 1030);
        group->SetRepeatable(true);
        group->AddProperty(XiResProperty(iterate), 1);
        return group;
    }();
    return schema;
}

class FilesIterateTest : public utiltest::UtilActionsTest {
protected:
    void SetUp() override {
        UtilActionsTest::SetUp();
        RegisterDiskProtocol();
        const fs::path tree = fs::current_path() / "tree";
        fs::create_directories(tree / "sub");
        std::ofstream(tree / "x.txt") << "abc";
        std::ofstream(tree / "Y.TXT") << "hello";
        Declare("runs", kXiTypeLongInt, XiValue(0));
        Declare("dirs", kXiTypeLongInt, XiValue(0));
        Declare("bytes", kXiTypeLongInt, XiValue(0));
        Declare("seen", kXiTypeVarString, XiValue(""));
        Declare("name", kXiTypeVarString, XiValue(""));
        Declare("folder", kXiTypeLongInt, XiValue(-1));
        Declare("size", kXiTypeLongInt, XiValue(0));
        Declare("when", kXiTypeDateTime);
        Declare("yes", kXiTypeBoolean, XiValue(true));
        Declare("no", kXiTypeBoolean, XiValue(false));
    }
    void TearDown() override {
        ClearProtocols();
        UtilActionsTest::TearDown();
    }
    // FilesIterate over the pattern with the body statements; its status
    // and its result.
    ExecuteStatus Iterate(const std::string& pattern, const std::string& body, bool& result) {
        const std::string text =
            "FilesIterate { Pattern(" + pattern +
            ") Name(name) IsDirectory(folder) Size(size) Time(when) Progress(FALSE) Body { " + body + " } }";
        XiResAction group = Group(text, Schema());
        EXPECT_EQ(readErrors->GetErrorCount(), 0) << text << ::testing::PrintToString(Messages(*readErrors));
        const XiResAction iterate = First(group);
        XiValue answer(false);
        const ExecuteStatus status = iterate->Execute(RootScope(), answer);
        result = answer.AsBoolean();
        return status;
    }
    static constexpr const char* kCount = "Do( runs = runs + 1 ) Do( dirs = dirs + folder ) Do( bytes = "
                                          "bytes + size ) Do( seen = seen + name + \";\" )";
};

TEST_F(FilesIterateTest, TheBodyRunsForEveryEntryThePatternTakes) {
    const struct {
        const char* name;
        const char* pattern;
        int32_t runs, dirs, bytes; // bytes -1: not checked
        std::vector<std::string> seen;
    } cases[] = {
        {"two files and a folder (whose size is the file system's)",
         "\"tree/*\"",
         3,
         16,
         -1,
         {"Y.TXT", "sub", "x.txt"}},
        {"the mask ignores letter case", "\"tree/*.TXT\"", 2, 0, 8, {"Y.TXT", "x.txt"}},
        {"a name without wildcards", "\"tree/x.txt\"", 1, 0, 3, {"x.txt"}},
        {"a pattern that takes nothing", "\"tree/*.doc\"", 0, 0, 0, {}},
        {"a folder that is not there", "\"gone/*\"", 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* variable : {"runs", "dirs", "bytes"})
            Value(variable).AssignValue(XiValue(0));
        Value("seen").AssignValue(XiValue(""));
        bool result = false;
        EXPECT_EQ(Iterate(c.pattern, kCount, result), kXiExecuteGoOn);
        EXPECT_TRUE(result) << "walked to its end";
        EXPECT_EQ(Value("runs").AsLong(), c.runs);
        EXPECT_EQ(Value("dirs").AsLong(), c.dirs) << "16 for the folder, 0 for each file";
        if (c.bytes >= 0) {
            EXPECT_EQ(Value("bytes").AsLong(), c.bytes);
        }
        std::vector<std::string> seen;
        const std::string text = Value("seen").AsString().c_str();
        for (size_t at = 0, end; (end = text.find(';', at)) != std::string::npos; at = end + 1)
            seen.push_back(text.substr(at, end - at));
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.seen);
    }
    // The time target takes the entry's modification time.
    bool result = false;
    ASSERT_EQ(Iterate("\"tree/x.txt\"", "", result), kXiExecuteGoOn);
    EXPECT_FALSE(Value("when")->IsNull());
    XiHandle<XiDateTimeImp> when;
    Value("when").AsDateTime(when);
    ASSERT_TRUE(when.IsSet());
    EXPECT_GE(when->GetYear(), 2024);
}

TEST_F(FilesIterateTest, TheBodysStatusEndsTheWalk) {
    bool result = true;
    EXPECT_EQ(Iterate("\"tree/*\"", std::string(kCount) + " Break( yes )", result), kXiExecuteGoOn)
        << "a break ends the walk and gives 0";
    EXPECT_EQ(Value("runs").AsLong(), 1);
    Value("runs").AssignValue(XiValue(0));
    EXPECT_EQ(Iterate("\"tree/*\"", std::string(kCount) + " Abort( no )", result), kXiExecuteAbort)
        << "an abort is passed on at once";
    EXPECT_EQ(Value("runs").AsLong(), 1);
    result = true;
    EXPECT_EQ(Iterate("\"\"", kCount, result), kXiExecuteGoOn);
    EXPECT_FALSE(result) << "an empty pattern";
    result = true;
    EXPECT_EQ(Iterate("\"nothere:/x/*\"", kCount, result), kXiExecuteGoOn);
    EXPECT_FALSE(result) << "a protocol nobody registered";
    EXPECT_EQ(Value("runs").AsLong(), 1);
}

TEST_F(FilesIterateTest, ACopyWalksAsTheOriginalDoes) {
    XiResAction group =
        Group("FilesIterate { Pattern(\"tree/*.txt\") Size(size) Time(when) Progress(FALSE) Body { "
              "Do( bytes = bytes + size ) } }",
              Schema());
    XiResAction copy;
    First(group)->Clone(copy);
    copy->Bind(RootScope());
    XiValue answer(false);
    EXPECT_EQ(copy->Execute(RootScope(), answer), kXiExecuteGoOn);
    EXPECT_TRUE(answer.AsBoolean());
    EXPECT_EQ(Value("bytes").AsLong(), 8);
    EXPECT_FALSE(Value("when")->IsNull());
}

TEST(FilesIteratePattern, SplitsIntoFolderAndMask) {
    const struct {
        const char *pattern, *folder, *mask;
    } cases[] = {{"dir/*.txt", "dir", "*.txt"},          {"*.txt", ".", "*.txt"},        {"/*", "/", "*"},
                 {"a\\b\\c?.x", "a\\b", "c?.x"},         {"c:\\*.ini", "c:\\", "*.ini"}, {"dir/", "dir", "*"},
                 {"ftp://host/x/*", "ftp://host/x", "*"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        XiString folder, mask;
        XiCvActionFilesIterateImp::SplitPattern(XiString(c.pattern), folder, mask);
        EXPECT_STREQ(folder.c_str(), c.folder);
        EXPECT_STREQ(mask.c_str(), c.mask);
    }
}

} // namespace
