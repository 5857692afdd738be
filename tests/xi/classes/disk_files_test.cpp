#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_test_dir.h"
#include "xi/classes/disk_files.h"

namespace {

using DiskFiles = FileTestDir;

XiString Text(const std::string& s) {
    return XiString(s.c_str());
}

TEST_F(DiskFiles, OpenPicksTheFirstModeBitThatIsSet) {
    struct Case {
        const char* name;
        int32_t mode;
        bool opens;
        const char* after; // the file's bytes after writing "xy" through it
    } cases[] = {
        {"read and append reads", kXiFsOpenRead | kXiFsOpenAppend, true, "ab"},
        {"write truncates", kXiFsOpenWrite | kXiFsOpenBinary, true, "xy"},
        {"append binary appends", kXiFsOpenAppend | kXiFsOpenBinary, true, "abxy"},
        {"binary alone", kXiFsOpenBinary, false, "ab"},
        {"no bits", 0, false, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("m.txt", "ab");
        XiFsDiskFileImp file(Text(Path("m.txt")));
        ASSERT_EQ(file.Open(c.mode), c.opens);
        if (c.opens) {
            (void)file.Write("xy", 2);
            (void)file.Close(); // a write through a reading stream fails
        }
        EXPECT_EQ(ReadFile("m.txt"), c.after);
    }
}

TEST_F(DiskFiles, ReadsWritesAndRefusesASecondOpen) {
    XiFsDiskFileImp file(Text(Path("a.bin")));
    EXPECT_EQ(file.GetChar(), -1) << "not open";
    EXPECT_EQ(file.HasError(), -1);
    EXPECT_FALSE(file.Close());
    ASSERT_TRUE(file.Open(kXiFsOpenWrite | kXiFsOpenBinary));
    EXPECT_FALSE(file.Open(kXiFsOpenRead)) << "a second open keeps the first stream";
    EXPECT_EQ(file.WriteText(XiString("\xFF"
                                      "bc")),
              3);
    EXPECT_EQ(file.HasError(), 0);
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open(kXiFsOpenRead | kXiFsOpenBinary));
    EXPECT_EQ(file.GetChar(), 255);
    char rest[8] = {};
    EXPECT_EQ(file.Read(rest, 8), 2);
    EXPECT_STREQ(rest, "bc");
    EXPECT_EQ(file.GetChar(), -1);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetSize(), 3);
    EXPECT_STREQ(file.GetProtocol().c_str(), "file");
}

TEST_F(DiskFiles, QueriesOnMissingPresentAndReadOnlyFiles) {
    XiFsDiskFileImp missing(Text(Path("missing.txt")));
    EXPECT_FALSE(missing.Exists());
    EXPECT_TRUE(missing.IsReadOnly()) << "a missing file cannot be written";
    EXPECT_EQ(missing.GetSize(), -1);
    EXPECT_FALSE(missing.IsDirectory());
    EXPECT_FALSE(missing.Open(kXiFsOpenRead));

    XiFsDiskFileImp folder(Text(dir_.string()));
    EXPECT_TRUE(folder.IsDirectory());

    WriteFile("r.txt", "r");
    XiFsDiskFileImp file(Text(Path("r.txt")));
    EXPECT_TRUE(file.Exists());
    if (geteuid() != 0) { // root writes whatever the bits say
        EXPECT_FALSE(file.IsReadOnly());
        EXPECT_TRUE(file.SetReadOnly(true));
        EXPECT_TRUE(file.IsReadOnly());
        EXPECT_TRUE(file.SetReadOnly(false));
        EXPECT_FALSE(file.IsReadOnly());
    }
}

TEST_F(DiskFiles, RenameKeepsTheOldPathAndDeleteRemoves) {
    WriteFile("old.txt", "o");
    WriteFile("taken.txt", "t");
    XiFsDiskFileImp file(Text(Path("old.txt")));
    EXPECT_FALSE(file.Rename(Text(Path("taken.txt")))) << "never replaces";
    EXPECT_TRUE(file.Rename(Text(Path("new.txt"))));
    EXPECT_EQ(std::string(file.GetName().c_str()), Path("old.txt"));
    EXPECT_FALSE(file.Exists());
    XiFsDiskFileImp renamed(Text(Path("new.txt")));
    EXPECT_TRUE(renamed.Delete());
    EXPECT_FALSE(renamed.Exists());
    EXPECT_FALSE(renamed.Delete());
}

TEST_F(DiskFiles, CopyBetweenDiskFilesHonoursOverwrite) {
    WriteFile("src.txt", "source");
    WriteFile("dst.txt", "target");
    XiFsDiskFileImp source(Text(Path("src.txt")));
    XiFsDiskFileImp target(Text(Path("dst.txt")));
    EXPECT_FALSE(target.CopyFrom(source, false));
    EXPECT_EQ(ReadFile("dst.txt"), "target");
    EXPECT_TRUE(target.CopyFrom(source, true));
    EXPECT_EQ(ReadFile("dst.txt"), "source");
    XiFsDiskFileImp fresh(Text(Path("fresh.txt")));
    EXPECT_TRUE(fresh.CopyFrom(source, false));
    EXPECT_EQ(ReadFile("fresh.txt"), "source");
    XiFsDiskFileImp none(Text(Path("none.txt")));
    EXPECT_FALSE(fresh.CopyFrom(none, true)) << "a missing source";
}

TEST_F(DiskFiles, DirectoriesListFoldersFirstByPathAndLeaveTheCurrentDirectory) {
    WriteFile("c.txt", "ccc");
    WriteFile("b.txt", "bb");
    XiFsDiskDirImp sub(Text(Path("a")));
    EXPECT_TRUE(sub.Create());
    EXPECT_FALSE(sub.Create()) << "it exists";
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);

    XiFsDiskDirImp dir(Text(dir_.string()));
    ASSERT_EQ(dir.GetCount(), 5);
    struct Want {
        const char* name;
        int32_t attributes;
    } want[] = {{".", 16}, {"..", 16}, {"a", 16}, {"b.txt", 0}, {"c.txt", 0}};
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(dir.GetEntry(i).name.c_str(), want[i].name);
        EXPECT_EQ(dir.GetEntry(i).attributes, want[i].attributes);
        EXPECT_GT(dir.GetEntry(i).time, 0);
    }
    EXPECT_EQ(dir.GetEntry(4).size, 3);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);

    XiFsDiskDirImp missing(Text(Path("missing")));
    EXPECT_EQ(missing.GetCount(), 0);
    EXPECT_FALSE(missing.Load());
    EXPECT_FALSE(missing.Remove());
    EXPECT_TRUE(sub.Remove());
    EXPECT_FALSE(std::filesystem::exists(Path("a")));
}

} // namespace
