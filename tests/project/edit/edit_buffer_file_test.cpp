/*
 * Exercises loading and saving through real files: what pieces a load makes, how line ends are
 * converted, what a save writes and remembers, how failed writes show, and what a second load
 * throws away. The fixture gives each test its own directory and buffer, and its Load and Save
 * open the stream, pass it to the buffer and close it again. SaveLoaded differs from SaveFile in
 * that it writes the text as last read, without the edits. The listing test instead captures debug
 * output through a global hook, which has to be put back before its string goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/xin_services.h"
#include "project/edit/edit_buffer.h"
#include "tests/project/edit/edit_test_support.h"

namespace {

// Each test works in a fresh temporary directory.
class EditFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps simultaneous runs apart and the test name keeps tests within one
        // run apart. create_directories accepts a directory that already exists.
        dir_ = std::filesystem::temp_directory_path() /
               ("qn_edit_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        buffer_->Reset();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    void Write(const char* name, const std::string& bytes) const {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before a following Load opens it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const char* name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Load(const char* name) {
        FILE* file = std::fopen(Path(name).c_str(), "r");
        EXPECT_NE(file, nullptr);
        bool ok = buffer_->LoadFile(file, true);
        std::fclose(file);
        return ok;
    }
    bool Save(const char* name) {
        FILE* file = std::fopen(Path(name).c_str(), "w");
        EXPECT_NE(file, nullptr);
        bool ok = buffer_->SaveFile(file);
        std::fclose(file);
        return ok;
    }

    std::filesystem::path dir_;
    // gtest builds a new fixture object for each test, so no undo steps or lists carry over from
    // one test to the next.
    XiHandle<XiEditBufferImp> buffer_ = XiMake<XiEditBufferImp>();
};

TEST_F(EditFileTest, LoadedFileIsOnePieceOfTheLoadedText) {
    Write("a.qnp", "ab\ncd");
    ASSERT_TRUE(Load("a.qnp"));
    // The first descriptor stands ahead of the text and holds none of it; the loaded text starts
    // with the one after it.
    const XiEditDescriptor* piece = buffer_->GetFirstDescriptor()->GetNext(0);
    ASSERT_NE(piece, nullptr);
    EXPECT_FALSE(piece->IsInAdd());
    EXPECT_EQ(piece->GetLength(), 5u);
    EXPECT_EQ(piece->GetNext(0), nullptr);
    // CountLines counts newline characters: "ab\ncd" shows as two lines but has one newline.
    EXPECT_EQ(buffer_->CountLines(), 1);
    EXPECT_EQ(buffer_->GetChar(3), 'c');
    EXPECT_FALSE(buffer_->IsModified());
}

// Only a CR directly before a newline is dropped. In "a\rb\r\n\r" the first CR is followed by b
// and the last by the end of the file, so both stay, and the pair in the middle becomes one
// newline. Saving does not bring the dropped CRs back.
TEST_F(EditFileTest, LineEndsOnTheWayInAndOut) {
    struct Case {
        const char* name;
        std::string file;
        std::string text; // as held, and as saved
    } cases[] = {
        {"newlines", "one\ntwo\n", "one\ntwo\n"},
        {"CR LF read as newline", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"a lone CR stays", "a\rb\r\n\r", "a\rb\n\r"},
        {"no final line end", "x\r\ny", "x\ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("in.qnp", c.file);
        // One buffer serves all the cases, so each load must also replace what the previous case
        // left.
        ASSERT_TRUE(Load("in.qnp"));
        EXPECT_EQ(Text(*buffer_), c.text);
        ASSERT_TRUE(Save("out.qnp"));
        EXPECT_EQ(Read("out.qnp"), c.text);
        FILE* file = std::fopen(Path("loaded.qnp").c_str(), "w");
        ASSERT_TRUE(buffer_->SaveLoaded(file));
        std::fclose(file);
        EXPECT_EQ(Read("loaded.qnp"), c.text);
    }
}

TEST_F(EditFileTest, SavingWritesTheEditedTextAndMarksItSaved) {
    Write("a.qnp", "first\nsecond\n");
    ASSERT_TRUE(Load("a.qnp"));
    // Traced: "1st" at 0 gives "1stfirst\nsecond\n", deleting five characters at 3 takes out
    // "first", and "2nd" goes in at 4, right after the newline.
    TypeAt(*buffer_, "1st", 0);
    DeleteAt(*buffer_, 3, 5);
    TypeAt(*buffer_, "2nd", 4);
    EXPECT_TRUE(buffer_->IsModified());
    ASSERT_TRUE(Save("a.qnp"));
    EXPECT_EQ(Read("a.qnp"), "1st\n2ndsecond\n");
    EXPECT_FALSE(buffer_->IsModified());
    // Each of the three helper calls made one undo step, and the save remembers the position it
    // was made at.
    EXPECT_EQ(buffer_->GetSavedPos(), 3);

    // a.qnp has been overwritten by now, so the original text can only come from what the buffer
    // itself still holds.
    FILE* loaded = std::fopen(Path("loaded.qnp").c_str(), "w");
    ASSERT_TRUE(buffer_->SaveLoaded(loaded)); // the text as it was read
    std::fclose(loaded);
    EXPECT_EQ(Read("loaded.qnp"), "first\nsecond\n");
}

TEST_F(EditFileTest, FailedWritesAreReported) {
    Write("a.qnp", "text");
    ASSERT_TRUE(Load("a.qnp"));
    TypeAt(*buffer_, "more ", 0);
    // A stream opened for reading refuses writes, so the save fails although the file exists, and
    // the buffer must go on counting as modified.
    FILE* readOnly = std::fopen(Path("a.qnp").c_str(), "r");
    EXPECT_FALSE(buffer_->SaveFile(readOnly));
    std::fclose(readOnly);
    EXPECT_TRUE(buffer_->IsModified());

    // The few bytes written fit into the stream's own buffer, so both calls can report failure
    // only by flushing before they return. Where the device cannot be opened, the block is
    // skipped.
    FILE* full = std::fopen("/dev/full", "w"); // fails only when flushed
    if (full) {
        EXPECT_FALSE(buffer_->SaveFile(full));
        EXPECT_FALSE(buffer_->SaveLoaded(full));
        std::fclose(full);
        EXPECT_TRUE(buffer_->IsModified());
    }
}

TEST_F(EditFileTest, LoadingStartsTheBufferAfresh) {
    Write("a.qnp", "some text");
    ASSERT_TRUE(Load("a.qnp"));
    TypeAt(*buffer_, std::string(1500, 'x').c_str(), 4); // grows the add buffer
    // Makes a second list and then goes back to list 0, so that the next load finds two lists as
    // well as an undo step to discard.
    buffer_->SelectList(1, XiString("second"));
    buffer_->SelectList(0, XiString());

    Write("b.qnp", "other");
    ASSERT_TRUE(Load("b.qnp"));
    EXPECT_EQ(Text(*buffer_), "other");
    EXPECT_FALSE(buffer_->Undo()); // the old steps named the old stores
    EXPECT_EQ(buffer_->GetListIndex(), 0);
    buffer_->SelectList(1, XiString("second")); // destroyed: made anew from the current list
    EXPECT_EQ(Text(*buffer_), "other");

    Write("empty.qnp", "");
    ASSERT_TRUE(Load("empty.qnp"));
    EXPECT_EQ(buffer_->GetLength(), 0);
    // An empty file gives no piece at all, rather than a piece of length zero.
    EXPECT_EQ(buffer_->GetFirstDescriptor()->GetNext(0), nullptr);
    ASSERT_TRUE(Save("empty-out.qnp"));
    EXPECT_EQ(Read("empty-out.qnp"), "");
    FILE* loaded = std::fopen(Path("loaded.qnp").c_str(), "w");
    ASSERT_TRUE(buffer_->SaveLoaded(loaded));
    std::fclose(loaded);
    EXPECT_EQ(Read("loaded.qnp"), "");
}

// Captures the debug output while a test runs.
std::string* g_debug = nullptr;

TEST_F(EditFileTest, ListingsShowPiecesAndSteps) {
    std::string debug;
    g_debug = &debug;
    XinHooks hooks;
    hooks.debugText = [](const XiString& text) { *g_debug += text.c_str(); };
    XinHooks before = XinSetHooks(hooks);

    Write("a.qnp", "ab\ncd");
    ASSERT_TRUE(Load("a.qnp"));
    TypeAt(*buffer_, "x\ty", 2);
    buffer_->Dump();
    buffer_->DumpUndo();
    // The lambda dereferences g_debug, so the former hooks go back before the pointer is cleared.
    XinSetHooks(before);
    g_debug = nullptr;

    EXPECT_NE(debug.find(" Dumping buffer:\nab\ncd\nAdd buffer:\n       x\ty\nDescriptors:\n"),
              std::string::npos)
        << debug;
    // Pos is the running text position: 0, then 2 after "ab", then 5 after the three characters of
    // "x\ty".
    EXPECT_NE(debug.find("Pos 00000  Length 002  Text \"ab\"\n"
                         "Pos 00002  Length 003  Text \"x\ty\"\n"
                         "Pos 00005  Length 003  Text \"\ncd\"\n"),
              std::string::npos)
        << debug;
    // The undo listing shows the typed text without its tab, while the piece listing above keeps
    // it.
    EXPECT_NE(debug.find("\nGroup\nOp 0\tPos 2\t'xty'\n"), std::string::npos) << debug;
}

} // namespace
