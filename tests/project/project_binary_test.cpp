/*
 * Builds binary project files byte by byte and checks how XiResProject opens, reads, changes and
 * saves them. Records lays down property records, HeapFile wraps them into blocks behind a 12-byte
 * header, and WriteFile puts the result on disk, so that a test can alter single bytes at known
 * offsets. Open then runs the opening constructor, which reports into the errors_ shared by a
 * test's projects; Codes() gives the reported codes in order, so tests clear errors_ between
 * steps. Tests that save let the project go out of scope, or reset it, before they look at the
 * file again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/blob.h"
#include "core/defs/node_builder.h"
#include "core/message_text.h"
#include "project/project.h"
#include "tests/project/project_test_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Records in the byte layout of binary definitions.
struct Records {
    Bytes bytes;
    // Starts a record with four id bytes and one kind byte. The payload has to follow at once,
    // since the header does not say how long it is.
    Records& Header(uint32_t id, uint8_t kind) {
        Word(id);
        bytes.push_back(kind);
        return *this;
    }
    Records& Word(uint32_t value) {
        // Low byte first, so 1000 (0x3E8) becomes E8 03 00 00 on any host.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    // The length stands in front as 16 bits, low byte first, and no terminator follows the text:
    // "Main" becomes 04 00 and four letters. Only the low 16 bits of the size are kept, so a text
    // must stay under 65,536 bytes.
    Records& Text(uint32_t id, uint8_t kind, const std::string& text) {
        Header(id, kind);
        bytes.push_back(static_cast<uint8_t>(text.size()));
        bytes.push_back(static_cast<uint8_t>(text.size() >> 8));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The cast keeps the bit pattern, so a negative value is stored as its two's complement word.
    Records& Long(uint32_t id, int32_t value) { return Header(id, 6).Word(static_cast<uint32_t>(value)); }
    Records& Begin(uint32_t id) { return Header(id, 1); }
    // Closes the group that Begin opened. Both have kind 1, so only the id of all ones tells an
    // end from a beginning.
    Records& End() { return Header(0xFFFFFFFF, 1); }
};

// A heap file of closed extents, one per block, laid out from offset 12.
Bytes HeapFile(const std::vector<Bytes>& blocks, uint32_t rootIndex) {
    Bytes file;
    auto word = [&file](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // The header is three words: the magic at offset 0, the free-list head at 4 (all ones, no
    // block is free) and the root's offset at 8. Tests that damage a file rely on these offsets.
    word(0xB1F1A55A);
    word(0xFFFFFFFF);
    word(12); // patched below when the root is not the first block
    uint32_t at = 12;
    // Offset 12 is where the first block starts, and also the result when rootIndex matches no
    // block.
    uint32_t root = 12;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i == rootIndex)
            root = at;
        // The size counts the extent's own 12-byte header and is written twice. The 7-byte
        // resource payload of HandBuiltProject gives 19, so the block after it starts at 12 + 19 =
        // 31.
        const uint32_t size = static_cast<uint32_t>(12 + blocks[i].size());
        word(0xFFFFFFFF);
        word(size);
        word(size);
        file.insert(file.end(), blocks[i].begin(), blocks[i].end());
        at += size;
    }
    // The root's offset is known only after the blocks before it have been measured, so bytes 8 to
    // 11 are overwritten here. For HandBuiltProject they become 1F 00 00 00.
    for (int i = 0; i < 4; ++i)
        file[8 + i] = static_cast<uint8_t>(root >> (8 * i));
    return file;
}

// Fixture for projects in binary form. It serves both hand-built files, whose bytes are known in
// advance, and files that the project itself writes.
class BinaryProjectTest : public ProjectDirTest {
protected:
    BinaryProjectTest() : ProjectDirTest("qn_binproj_") {}

    static void WriteFile(const std::string& path, const Bytes& bytes) {
        // Binary mode keeps newline bytes in the data from being translated on platforms that do
        // so.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The defaults give a read-only project with no expected version and with script projects
    // allowed, so a test names only what differs.
    XiResProject Open(const char* path, const char* expected = "", uint8_t writable = 0,
                      uint8_t allowScript = 1) {
        // The final 0 is the flag that the script tests pass as resolve when a binary file is read
        // against its definitions. Here the ids are checked as plain numbers.
        return XiResProject(new XiResProjectImp(XiString(path), errors_, XiString(), XiString(expected),
                                                XiResVariableContext(), writable, allowScript, 0));
    }
    // The project file with Version "1.0" and one resource "Main" (type
    // 1000) whose block holds an integer property 5 = 10.
    static Bytes HandBuiltProject() {
        Records resource;
        // Since C++17 the object expression is evaluated before the arguments, so end() is taken
        // after Header has grown the vector and is still valid for the insert.
        resource.Header(5, 5).bytes.insert(resource.bytes.end(), {10, 0});
        Records root;
        // Record 34 carries the type id and record 30 the offset of the resource's block. That 12
        // is fixed by the layout below: the resource has to be block 0, directly behind the file
        // header.
        root.Text(18, 4, "1.0")
            .Begin(25)
            .Text(2, 2, "Main")
            .Long(34, 1000)
            .Long(30, 12)
            .Text(38, 4, "20240101")
            .End();
        // The resource block comes first (offset 12), the root after it.
        return HeapFile({resource.bytes, root.bytes}, 1);
    }
};

// Follows one known file through open, lookup and version check. The codes of the failing lookups
// are compared in one go after the last of them, which also shows that the successful ones
// reported nothing.
TEST_F(BinaryProjectTest, HandBuiltFileOpensAndChecksItsVersion) {
    WriteFile("app.qnb", HandBuiltProject());
    {
        XiResProject project = Open("app");
        EXPECT_TRUE(Codes().empty());
        ASSERT_EQ(project->GetResourceCount(), 1);
        EXPECT_EQ(project->GetResourceEntry(0)->GetTypeId(), 1000);
        // A blockId is the offset of the block in the file, here the first one after the header.
        EXPECT_EQ(project->GetResourceEntry(0)->blockId, 12);
        // The version takes the expected one, here none.
        EXPECT_TRUE(project->GetVersion().IsEmpty());
        ASSERT_EQ(project->GetSourceFiles().GetCount(), 1);
        EXPECT_STREQ(project->GetSourceFiles().At(0).c_str(), "app.qnb");

        // By name, ignoring case, with a prefix before a '.'.
        for (const char* name : {"Main", "MAIN", "Window.main"}) {
            SCOPED_TRACE(name);
            // A fresh reader for each name, because Next() moves through the properties and a used
            // reader would already stand at the end.
            XiResource reader;
            project->GetResource(reader, XiString(name), 0, XiString(), 0);
            ASSERT_TRUE(reader.IsSet());
            ASSERT_TRUE(reader->Next());
            EXPECT_EQ(reader->GetKeywordId(), 5);
            EXPECT_EQ(reader->GetInteger(), 10);
            EXPECT_FALSE(reader->Next());
        }
        XiResource reader;
        // The name exists, but with type 1000, so asking for 1001 gives an empty reader and error
        // 101.
        project->GetResource(reader, XiString("Main"), 1001, XiString("Report"), 0);
        EXPECT_TRUE(reader.IsEmpty());
        // A name that is not in the table gives 103 instead. The type id 0 sets no condition on
        // the type, as the reads of Main above show.
        project->GetResource(reader, XiString("Other"), 0, XiString(), 0);
        EXPECT_TRUE(reader.IsEmpty());
        // FindResource takes a list of acceptable type ids and its length. With both ids in use,
        // 1000 matches in second place; with a length of 0 nothing is acceptable, and the same
        // name fails with 101.
        const int32_t ids[] = {7, 1000};
        project->FindResource(reader, XiString("Main"), 2, XiString(), ids, 0);
        EXPECT_TRUE(reader.IsSet());
        project->FindResource(reader, XiString("Main"), 0, XiString(), ids, 0);
        EXPECT_TRUE(reader.IsEmpty());
        EXPECT_EQ(Codes(), (std::vector<int32_t>{101, 103, 101}));
    }

    // The three codes collected above would otherwise stand before the one that is expected at the
    // front here.
    errors_->Clear();
    XiResProject expecting = Open("app.qnb", "2.0");
    ASSERT_FALSE(Codes().empty());
    EXPECT_EQ(Codes().front(), 105);
    // The message names the version found in the file, which GetVersion() no longer tells: that
    // returns the expected one.
    EXPECT_NE(std::string(errors_->GetErrorAt(0)->GetMessage().c_str()).find("'1.0'"), std::string::npos);
    EXPECT_STREQ(expecting->GetVersion().c_str(), "2.0");
    // A version mismatch is reported but does not keep the resource table from being read.
    EXPECT_EQ(expecting->GetResourceCount(), 1);
}

TEST_F(BinaryProjectTest, VersionErrorStandsBeforeContentErrors) {
    Records root;
    // The root holds a version and one record with the id 77, and yields two errors: 105 for "1.0"
    // against "2.0" at index 0, then 101 for the record.
    root.Text(18, 4, "1.0").Text(77, 4, "unknown property");
    WriteFile("app.qnb", HeapFile({root.bytes}, 0));
    XiResProject project = Open("app.qnb", "2.0");
    ASSERT_EQ(Codes().size(), 2u);
    EXPECT_EQ(Codes()[0], 105);
    EXPECT_EQ(Codes()[1], 101);
}

// Covers the order in which a name is completed: with qnb, then with qnp, then as given. The files
// of one part stay on disk for the next, so the parts use different names.
TEST_F(BinaryProjectTest, NamesWithoutExtensionTryEachFormOnce) {
    // Nothing there: exactly one 102 (671).
    {
        // Several forms of the name are tried, yet a single 102 comes out, and its message carries
        // the name the caller gave.
        XiResProject missing = Open("nothing");
        EXPECT_EQ(Codes(), (std::vector<int32_t>{102}));
        EXPECT_NE(std::string(errors_->GetMessage().c_str()).find("nothing"), std::string::npos);
    }
    // Only the name itself exists.
    errors_->Clear();
    WriteFile("bare", HandBuiltProject());
    {
        XiResProject bare = Open("bare");
        EXPECT_TRUE(Codes().empty());
        EXPECT_EQ(bare->GetResourceCount(), 1);
        EXPECT_STREQ(bare->GetSourceFiles().At(0).c_str(), "bare");
    }
    // The binary form comes first, then the script form.
    WriteFile("dual.qnb", HandBuiltProject());
    // The name dual exists in both completed forms, text in the script form and as a bare name.
    // The bare file is a valid binary project too, so only the source file's name shows which one
    // was chosen.
    WriteText("dual.qnp", "Version( \"1\" )\n");
    WriteText("text.qnp", "Version( \"1\" )\n");
    WriteFile("text", HandBuiltProject());
    {
        XiResProject dual = Open("dual");
        EXPECT_STREQ(dual->GetSourceFiles().At(0).c_str(), "dual.qnb");
        XiResProject text = Open("text");
        EXPECT_STREQ(text->GetSourceFiles().At(0).c_str(), "text.qnp");
        // A project opened from script has no heap file. The handle stays empty and must be tested
        // before use.
        EXPECT_TRUE(text->GetBinaryFile().IsEmpty());
        EXPECT_TRUE(Codes().empty());
    }
    // A '.' in the last component counts as an extension: no form is tried.
    errors_->Clear();
    WriteFile("app.v2.qnb", HandBuiltProject());
    {
        // The file app.v2.qnb exists and would open, but .v2 is taken as the extension, so only
        // app.v2 itself is looked for.
        XiResProject dotted = Open("app.v2");
        EXPECT_EQ(Codes(), (std::vector<int32_t>{102}));
    }
    // Without script projects a missing binary file is not read as script.
    errors_->Clear();
    WriteText("script.qnp", "Version( \"1\" )\n");
    {
        XiResProject noScript = Open("script", "", 0, 0);
        EXPECT_EQ(Codes(), (std::vector<int32_t>{102}));
    }
}

// The script form is tried only when the binary file is absent. A file that is present but broken
// has to be reported, or the user would be working on app.qnp while believing it to be app.qnb.
TEST_F(BinaryProjectTest, DamagedBinaryFileIsNotRetriedAsScript) {
    Bytes damaged = HandBuiltProject();
    // The low byte of the root's offset goes from 31 to 240, while the file is 107 bytes long.
    damaged[8] = 0xF0; // the root beyond the end of the file
    WriteFile("app.qnb", damaged);
    WriteText("app.qnp", "Version( \"1\" )\n");
    XiResProject project = Open("app");
    ASSERT_FALSE(Codes().empty());
    EXPECT_EQ(Codes().front(), 111);
    EXPECT_EQ(project->GetResourceCount(), 0);
    EXPECT_STREQ(project->GetSourceFiles().At(0).c_str(), "app.qnb");

    // A resource block damaged inside: its read reports 111 and gives what
    // came before the damage, without hanging.
    errors_->Clear();
    Bytes inside = HandBuiltProject();
    // The integer record becomes a string of 64 bytes that the block does not hold.
    inside[12 + 12 + 5] = 0x40;
    // The payload starts at offset 24, behind the file header and the extent header. Byte 4 of the
    // record is its kind, and the old value bytes 0A 00 now read as the length 40 00. The extents
    // themselves are untouched, so opening reports nothing and the damage shows only when the
    // resource is read.
    inside[12 + 12 + 4] = 4;
    WriteFile("inner.qnb", inside);
    XiResProject inner = Open("inner.qnb");
    EXPECT_TRUE(Codes().empty());
    XiResource reader;
    inner->GetResource(reader, XiString("Main"), 0, XiString(), 0);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{111}));
}

// A new binary project: resources and bitmaps written, saved, reopened.
TEST_F(BinaryProjectTest, SaveAndReopenKeepTheTable) {
    // The zero byte in the middle would cut the data short if it were handled as a C string.
    const uint8_t picture[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    // Declared outside the scope so that the block noted while writing can be compared with the
    // one in the reopened table.
    uint32_t dataBlock = 0;
    {
        // This constructor creates the file, together with the directory out, instead of opening
        // an existing one.
        XiResProject project(new XiResProjectImp(XiString("out/app.qnb"), errors_, XiString(), XiString(),
                                                 XiString(), XiString("3.1"), 1));
        ASSERT_TRUE(Codes().empty());
        ASSERT_TRUE(project->AddResourceOfNewType(XiString("Data"), XiString(), 1000, 0, XiString("the data"),
                                                  XiString("None")));
        ASSERT_TRUE(project->AddResource(XiString("Texts"), XiString(), XiString("Strings"), 1, XiString(),
                                         XiString()));
        ASSERT_TRUE(
            project->AddResourceOfNewType(XiString("Other"), XiString(), 1001, 0, XiString(), XiString()));
        ASSERT_TRUE(project->SetResourceGeneratedBy(XiString("Other"), XiString("Wizard")));
        // String resources stay in front.
        EXPECT_STREQ(project->GetResourceEntry(0)->name.c_str(), "Texts");

        // SetValue acts on the property added last, so each value must follow its own AddProperty.
        XiResNodeBuilder builder{XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp())};
        builder.AddProperty(5, kXiKindInteger);
        EXPECT_TRUE(builder.SetValue(XiValue(static_cast<int16_t>(42))));
        builder.AddProperty(6, kXiKindString);
        EXPECT_TRUE(builder.SetValue(XiValue("text")));
        ASSERT_TRUE(
            project->WriteResource(XiString("Data"), builder.Root(), XiString("20240102030405000"), 0));
        // Data now stands at index 1, behind Texts. An entry that has not been written yet has the
        // blockId -1.
        const int32_t first = project->GetResourceEntry(1)->blockId;
        ASSERT_NE(first, -1);
        // Rewritten into a fresh block; the old one is freed.
        ASSERT_TRUE(
            project->WriteResource(XiString("Data"), builder.Root(), XiString("20240102030405001"), 0));
        // Writing over the old block would destroy the only good copy if the write broke off. The
        // freed block becomes the head of the free list, so its offset is found there.
        EXPECT_NE(project->GetResourceEntry(1)->blockId, first);
        EXPECT_EQ(project->GetBinaryFile()->GetFreeListHead(), static_cast<uint32_t>(first));
        dataBlock = static_cast<uint32_t>(project->GetResourceEntry(1)->blockId);

        // Bitmaps are kept in a resource of their own, which is why four entries come back below
        // although three were added.
        ASSERT_TRUE(project->AddBitmap(XiString("logo"),
                                       XiHandle<XiBlobImp>(new XiBlobImp(sizeof picture, picture)),
                                       XiString("20230101000000000")));
        project->SetDescription(XiString("A project"));
        project->SetApplicationName(XiString("App"));
        // Resources and bitmaps have separate modified flags, and one Save() clears both.
        EXPECT_TRUE(project->Save());
        EXPECT_FALSE(project->IsModified());
        EXPECT_FALSE(project->AreBitmapsModified());
    }
    ASSERT_TRUE(Codes().empty());

    XiResProject project = Open("out/app");
    ASSERT_TRUE(Codes().empty());
    EXPECT_STREQ(project->GetDescription().c_str(), "A project");
    EXPECT_STREQ(project->GetApplicationName().c_str(), "App");
    ASSERT_EQ(project->GetResourceCount(), 4);
    struct Expect {
        const char* name;
        uint8_t isString;
        int32_t type;
        const char* description;
        const char* resultType;
        const char* generatedBy;
    };
    // The order is that of the table, not of the calls: the string resource is first although Data
    // was added before it, and the bitmap resource is last. A string resource without a type id
    // reports -1.
    const Expect expected[] = {
        {"Texts", 1, -1, "", "", ""},
        {"Data", 0, 1000, "the data", "None", ""},
        {"Other", 0, 1001, "", "", "Wizard"},
        {"QuorvantelBitmapResource", 0, 40, "", "", ""},
    };
    for (int32_t i = 0; i < 4; ++i) {
        const XiResResourceEntry* entry = project->GetResourceEntry(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(entry->name.c_str(), expected[i].name);
        EXPECT_EQ(entry->isStringResource, expected[i].isString);
        EXPECT_EQ(entry->GetTypeId(), expected[i].type);
        EXPECT_STREQ(entry->description.c_str(), expected[i].description);
        EXPECT_STREQ(entry->resultType.c_str(), expected[i].resultType);
        EXPECT_STREQ(entry->generatedBy.c_str(), expected[i].generatedBy);
    }
    // The reopened entry has to point at the second block and carry the second timestamp.
    EXPECT_EQ(project->GetResourceEntry(1)->blockId, static_cast<int32_t>(dataBlock));
    EXPECT_STREQ(project->GetResourceEntry(1)->timestamp.c_str(), "20240102030405001");
    // A resource that was never written has no block and reads as nothing.
    EXPECT_EQ(project->GetResourceEntry(2)->blockId, -1);
    XiResource reader;
    // Unlike an unknown name, an entry without a block is no error: the reader is emptied and no
    // code is added.
    project->GetResource(reader, XiString("Other"), 0, XiString(), 0);
    EXPECT_TRUE(reader.IsEmpty());
    EXPECT_TRUE(Codes().empty());

    project->GetResource(reader, XiString("Data"), 1000, XiString(), 0);
    ASSERT_TRUE(reader.IsSet());
    ASSERT_TRUE(reader->Next());
    EXPECT_EQ(reader->GetInteger(), 42);
    ASSERT_TRUE(reader->Next());
    EXPECT_STREQ(reader->GetString().c_str(), "text");

    ASSERT_EQ(project->GetBitmapCount(), 1);
    XiString name;
    EXPECT_TRUE(project->GetBitmapNameAt(name, 0));
    EXPECT_STREQ(name.c_str(), "logo");
    // An index past the end returns false and also empties the name, so the earlier "logo" does
    // not linger in it.
    EXPECT_FALSE(project->GetBitmapNameAt(name, 1));
    EXPECT_TRUE(name.IsEmpty());
    XiHandle<XiBlobImp> blob;
    project->GetBitmapData(blob, XiString("logo"));
    ASSERT_TRUE(blob.IsSet());
    ASSERT_EQ(blob->GetSize(), sizeof picture);
    EXPECT_EQ(std::memcmp(blob->GetData(), picture, sizeof picture), 0);
    // Bitmap names are compared with regard to case, unlike resource names.
    project->GetBitmapData(blob, XiString("Logo"));
    EXPECT_TRUE(blob.IsEmpty());
    XiString stamp;
    project->GetBitmapTimestamp(stamp, XiString("logo"));
    EXPECT_STREQ(stamp.c_str(), "20230101000000000");
}

// A heap whose free list is damaged: nothing is written into it, and the
// project stays modified.
TEST_F(BinaryProjectTest, DamagedFileIsNotSavedInto) {
    Bytes file = HandBuiltProject();
    // No block can start below offset 12, so taking space from this list would overwrite the
    // header itself.
    file[4] = 0x05; // the free-list head inside the header
    file[5] = file[6] = file[7] = 0;
    WriteFile("app.qnb", file);
    XiResProject project = Open("app.qnb", "", 1);
    ASSERT_FALSE(Codes().empty());
    EXPECT_EQ(Codes().front(), 111);
    project->SetDescription(XiString("changed"));
    EXPECT_FALSE(project->Save());
    EXPECT_TRUE(project->IsModified());
    // Closes the file and runs the destructor before the bytes are compared, so a write made on
    // closing would show as well.
    project.Reset();
    std::ifstream in("app.qnb", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, file);
}

// A file that is no project (its first word is not the magic) is never
// written into, whatever the caller does after clearing the errors.
TEST_F(BinaryProjectTest, AForeignFileIsNeverWrittenInto) {
    // The first four letters, "Thes", read as the word 0x73656854 and not 0xB1F1A55A. Opening
    // therefore gives 101 and not the 111 of a damaged project.
    const std::string text = "These are my notes; they are not a project.\n...\n";
    ASSERT_EQ(text.size(), 48u);
    WriteText("notes.txt", text);
    // Opened writable, so that the project's own check is what keeps the file intact, and with
    // script projects off, so that the text is not tried as script.
    XiResProject project = Open("notes.txt", "", 1, 0);
    ASSERT_FALSE(Codes().empty());
    EXPECT_EQ(Codes().front(), 101);
    errors_->Clear();

    // The results of these calls do not matter here: they may succeed in memory or fail, as long
    // as the file stays unchanged.
    project->SetDescription(XiString("changed"));
    (void)project->Save();
    (void)project->AddResourceOfNewType(XiString("New"), XiString(), 1, 0, XiString(), XiString());
    (void)project->AddResource(XiString("Other"), XiString(), XiString(), 0, XiString(), XiString());
    XiResNodeBuilder builder{XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp())};
    builder.AddProperty(5, kXiKindInteger);
    EXPECT_TRUE(builder.SetValue(XiValue(static_cast<int16_t>(10))));
    (void)project->WriteResource(XiString("New"), builder.Root(), XiString("20240101000000000"), 0);
    const uint8_t pixels[] = {1, 2, 3};
    (void)project->AddBitmap(XiString("Icon"), XiHandle<XiBlobImp>(new XiBlobImp(sizeof pixels, pixels)),
                             XiString("20240101000000000"));
    (void)project->Save();
    // An error left in the list would hold the destructor back from saving, and the step below
    // would then prove nothing.
    errors_->Clear();
    project.Reset(); // a modified project without errors saves itself here
    std::ifstream in("notes.txt", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, text);
}

// Rewriting a resource of a saved project is a change of its own: the save
// must write the table that points at the new block, not keep the file
// pointing at the freed one.
TEST_F(BinaryProjectTest, RewritingAResourceOfASavedProjectIsSaved) {
    WriteFile("app.qnb", HandBuiltProject());
    {
        XiResProject project = Open("app.qnb", "", 1);
        ASSERT_TRUE(Codes().empty());
        // Opening must leave the flag clear, or the check after WriteResource would say nothing
        // about the write.
        ASSERT_FALSE(project->IsModified());
        XiResNodeBuilder builder{XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp())};
        builder.AddProperty(5, kXiKindInteger);
        EXPECT_TRUE(builder.SetValue(XiValue(static_cast<int16_t>(77))));
        ASSERT_TRUE(project->WriteResource(XiString("Main"), builder.Root(), XiString("20250101"), 0));
        // The write changes the entry's block in memory only. With a clear flag, a save that skips
        // unmodified projects would leave the table in the file on the old block.
        EXPECT_TRUE(project->IsModified());
        ASSERT_TRUE(project->Save());
    }
    XiResProject project = Open("app.qnb");
    XiResource reader;
    project->GetResource(reader, XiString("Main"), 0, XiString(), 0);
    ASSERT_TRUE(reader.IsSet());
    ASSERT_TRUE(reader->Next());
    // The value 77 can come only from the new block; 10 would mean that the table still points at
    // the old one.
    EXPECT_EQ(reader->GetInteger(), 77);
    EXPECT_TRUE(Codes().empty());
}

// Open is read-only by default. Each refused change adds one 104 and leaves the table and the
// modified flag alone.
TEST_F(BinaryProjectTest, ReadOnlyProjectsRefuseChanges) {
    WriteFile("app.qnb", HandBuiltProject());
    XiResProject project = Open("app.qnb");
    EXPECT_FALSE(project->AddResourceOfNewType(XiString("New"), XiString(), 1, 0, XiString(), XiString()));
    EXPECT_FALSE(project->RemoveResource(XiString("Main"), 0));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{104, 104}));
    EXPECT_EQ(project->GetResourceCount(), 1);
    EXPECT_FALSE(project->IsModified());
}

TEST_F(BinaryProjectTest, LongNamesAreFoundWhole) {
    // The two names agree in their first 999 characters and differ at the 1000th, so a comparison
    // or copy cut off there would confuse them.
    const std::string longName(1200, 'n');
    const std::string other = longName.substr(0, 999) + "x";
    {
        XiResProject project(new XiResProjectImp(XiString("app.qnb"), errors_, XiString(), XiString(),
                                                 XiString(), XiString(), 1));
        // Save() is not called here: the modified project saves itself when it goes out of scope.
        ASSERT_TRUE(
            project->AddResourceOfNewType(XiString(other.c_str()), XiString(), 7, 0, XiString(), XiString()));
        ASSERT_TRUE(project->AddResourceOfNewType(XiString(longName.c_str()), XiString(), 8, 0, XiString(),
                                                  XiString()));
    }
    XiResProject project = Open("app.qnb");
    ASSERT_EQ(project->GetResourceCount(), 2);
    // The other name was added first, so a lookup that mixed the two up would return 0.
    EXPECT_EQ(project->FindResourceIndex(XiString(longName.c_str())), 1);
    const std::string dotted = "Window." + longName;
    XiResource reader;
    // Type 8 is asked for so that settling on the other entry, of type 7, would be reported.
    // Neither resource was written, so no content is expected.
    project->GetResource(reader, XiString(dotted.c_str()), 8, XiString(), 0);
    EXPECT_TRUE(Codes().empty());
}

} // namespace
