// Searching and replacing, the words of the text, and loading and saving
// its file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/editors/text_editor_fixture.h"
#include "tests/platform/os/file_modes.h"

namespace xi_test {
namespace {

// The caret sits between the first "a" and the "X". That "a" grows by one character, so the caret
// moves from 1 to 2 and still stands before the "X".
TEST_F(TextEditorTest, ReplaceAllIsOneUndoStepAndKeepsTheCaretOnItsText) {
    Make("aXa");
    editor->SetCaret(1);
    EXPECT_TRUE(editor->ReplaceAll(XiString("a"), XiString("bb"), false, false));
    EXPECT_EQ(Text(), "bbXbb");
    EXPECT_EQ(Caret(), 2);
    // The batch that groups the replacements must be closed again, and the single Undo below takes
    // back both of them at once.
    EXPECT_FALSE(editor->GetBuffer()->GetBatchFlag());
    EXPECT_TRUE(editor->GetBuffer()->Undo());
    EXPECT_EQ(Text(), "aXa");
    // Without a match the call returns false and leaves the text alone.
    EXPECT_FALSE(editor->ReplaceAll(XiString("q"), XiString("r"), false, false));
    EXPECT_EQ(Text(), "aXa");

    // A caret inside a match found after the wrap stays inside the text.
    struct Case {
        // The expected carets equal the old caret plus the change in length of the first match,
        // but never below 0: 1 + (3 - 2) = 2 for "xyz", while 1 - 2 = -1 for the empty replacement
        // ends at 0.
        const char* name;
        const char* text;
        int32_t caret;
        const char* find;
        const char* replacement;
        const char* result;
        int32_t caretAfter;
    } cases[] = {
        {"replaced by nothing", "abXab", 1, "ab", "", "X", 0},
        {"replaced by less", "abcXabc", 2, "abc", "z", "zXz", 0},
        {"replaced by more", "abXab", 1, "ab", "xyz", "xyzXxyz", 2},
        {"a caret after the match", "abXab", 2, "ab", "", "X", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.text);
        editor->SetCaret(c.caret);
        EXPECT_TRUE(editor->ReplaceAll(XiString(c.find), XiString(c.replacement), false, false));
        EXPECT_EQ(Text(), c.result);
        EXPECT_EQ(Caret(), c.caretAfter);
    }
}

TEST_F(TextEditorTest, WordCharactersAndTheWordAtAnOffset) {
    for (uint8_t c : {'_', '7', 'Q', 'q'})
        EXPECT_TRUE(XiTextEditorImp::IsWordChar(c)) << c;
    // The casts give the braced list one element type, which its deduction needs. Byte 233 lies
    // outside ASCII and does not count as a word character. A failure prints the number, as a
    // newline would not be readable.
    for (uint8_t c : {uint8_t('-'), uint8_t(' '), uint8_t('\n'), uint8_t(233)})
        EXPECT_FALSE(XiTextEditorImp::IsWordChar(c)) << int(c);
    // In "foo bar" the blank at 3, right behind "foo", still yields 0-3, but offset 7, the end of
    // the text, yields nothing. A comma is a word of its own: in "a, b" offset 1 gives 1-2, and
    // the blank after it gives none.
    struct Case {
        const char* text;
        int32_t offset;
        bool found;
        int32_t start, end;
    } cases[] = {
        {"foo bar", 1, true, 0, 3},  {"foo bar", 3, true, 0, 3}, {"foo bar", 4, true, 4, 7},
        {"foo bar", 7, false, 0, 0}, {"a, b", 1, true, 1, 2},    {"a, b", 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.offset));
        Make(c.text);
        int32_t start = 0, end = 0;
        EXPECT_EQ(editor->GetWordAt(c.offset, &start, &end), c.found);
        // The limits are compared only for a word that was found; the zeros in the other rows are
        // fillers.
        if (c.found) {
            EXPECT_EQ(std::to_string(start) + "-" + std::to_string(end),
                      std::to_string(c.start) + "-" + std::to_string(c.end));
        }
    }
}

TEST_F(TextEditorTest, FindNextSearchesFromTheCaretWithWrapCaseAndWholeWords) {
    // A search starts at the caret and goes round the end of the text once it runs out. From 7 in
    // "xxabxxab" only a "b" is left, so the match is 2-4. Backwards from 0 in "abxab" comes round
    // to 3-5. With 6-8 selected, a backward search has to give 2-4 and not the selected match
    // again.
    struct Case {
        const char* name;
        const char* text;
        const char* find;
        int32_t caret;
        int32_t selStart, selEnd; // -1: none
        bool whole, matchCase, backwards;
        const char* match; // "" when not found
    } cases[] = {
        {"forwards from 0", "xxabxxab", "ab", 0, -1, -1, false, false, false, "2-4"},
        {"forwards from 4", "xxabxxab", "ab", 4, -1, -1, false, false, false, "6-8"},
        {"forwards from 7 wraps", "xxabxxab", "ab", 7, -1, -1, false, false, false, "2-4"},
        {"case folded", "xxabxxab", "AB", 0, -1, -1, false, false, false, "2-4"},
        {"match case", "xxabxxab", "AB", 0, -1, -1, false, true, false, ""},
        {"whole word skips abc", "abc ab", "ab", 0, -1, -1, true, false, false, "4-6"},
        {"whole word alone", "ab", "ab", 0, -1, -1, true, false, false, "0-2"},
        {"backwards skips the selected match", "xxabxxab", "ab", 8, 6, 8, false, false, true, "2-4"},
        {"backwards from 1", "abx", "ab", 1, -1, -1, false, false, true, "0-2"},
        {"backwards from 0 wraps", "abxab", "ab", 0, -1, -1, false, false, true, "3-5"},
        {"empty text", "", "ab", 0, -1, -1, false, false, false, ""},
        {"absent", "xyz", "ab", 1, -1, -1, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.text);
        editor->SetCaret(c.caret);
        // Just one row brings a selection; the others search from a bare caret.
        if (c.selStart != -1)
            editor->View().ExtendSelection(nullptr, c.selStart, c.selEnd, -1);
        const bool found = editor->FindNext(XiString(c.find), c.whole, c.matchCase, c.backwards);
        EXPECT_EQ(found, *c.match != 0);
        if (found) {
            EXPECT_EQ(Selection(), c.match);
            // The caret lands on the end of the match in both directions, so the expected offset
            // is the part behind the dash: "2-4" gives 4.
            EXPECT_EQ(std::to_string(Caret()),
                      std::string(c.match).substr(std::string(c.match).find('-') + 1));
        } else {
            // A failed search must not move the caret.
            EXPECT_EQ(Caret(), c.caret);
        }
    }
}

TEST_F(TextEditorTest, TheWrapOfASearchIsReported) {
    Make("xxabxxab");
    editor->SetCaret(7);
    XiTextMatch match;
    // FindText reads the search length that FindNext takes first.
    EXPECT_TRUE(editor->FindNext(XiString("ab"), false, false, false));
    // FindNext has moved the caret to the end of its match, 4, from where the match at 6 would be
    // found without a wrap. Back at 7 the search has to go round.
    editor->SetCaret(7);
    EXPECT_TRUE(editor->FindText(XiString("ab"), false, false, false, &match));
    EXPECT_TRUE(match.wrapped);
    editor->SetCaret(0);
    EXPECT_TRUE(editor->FindText(XiString("ab"), false, false, false, &match));
    EXPECT_FALSE(match.wrapped);
}

TEST_F(TextEditorTest, FilesLoadAndSaveByteForByteAndAFailedSaveKeepsTheOldFile) {
    Make("");
    EXPECT_FALSE(editor->SaveToFile()); // never loaded a file
    const std::filesystem::path file = dir / "lines.txt";
    // The empty line and the missing final newline would reveal a save that adds, drops or merges
    // line ends.
    const std::string content = "first line\nsecond\n\nlast without end";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the editor reads it.
    std::ofstream(file, std::ios::binary) << content;
    ASSERT_TRUE(editor->LoadFromFile(file.c_str()));
    EXPECT_EQ(Text(), content);
    ASSERT_TRUE(editor->SaveToFile());
    std::stringstream back;
    back << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(back.str(), content);
    // A failed load returns false and keeps the text already held.
    EXPECT_FALSE(editor->LoadFromFile((dir / "missing.txt").c_str()));
    EXPECT_EQ(Text(), content);

    // A folder without write permission: the save fails and the file stays whole.
    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directories(locked);
    std::ofstream(locked / "keep.txt", std::ios::binary) << "old text\n";
    ASSERT_TRUE(editor->LoadFromFile((locked / "keep.txt").c_str()));
    editor->AppendText(XiString("more\n"));
    // Mode 0500 lets the folder be listed and entered, but no entry can be created, renamed or
    // removed in it.
    chmod(locked.c_str(), 0500);
    // Root is not bound by permission bits, so the save would succeed there and is not tried.
    if (geteuid() != 0) {
        EXPECT_FALSE(editor->SaveToFile());
    }
    chmod(locked.c_str(), 0700);
    std::stringstream kept;
    kept << std::ifstream(locked / "keep.txt", std::ios::binary).rdbuf();
    if (geteuid() != 0) {
        EXPECT_EQ(kept.str(), "old text\n");
    }
    // Only keep.txt may be in the folder: the failed save leaves no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked), {}), 1);

    // The text written whole but not moved over the old name (a folder has
    // taken its place since the load): the text stays unsaved, no temporary stays.
    const std::filesystem::path gone = dir / "gone.txt";
    std::ofstream(gone, std::ios::binary) << "old text\n";
    ASSERT_TRUE(editor->LoadFromFile(gone.c_str()));
    editor->AppendText(XiString("more\n"));
    // The flag has to be set before the save, or the check after it would prove nothing.
    ASSERT_TRUE(editor->GetBuffer()->IsModified());
    std::filesystem::remove(gone);
    // A file cannot be renamed over a folder, so the last step of the save fails here although the
    // folder around it is writable.
    std::filesystem::create_directories(gone / "inside");
    EXPECT_FALSE(editor->SaveToFile());
    EXPECT_TRUE(editor->GetBuffer()->IsModified()) << "a close would not ask to save the edit";
    EXPECT_TRUE(std::filesystem::is_directory(gone / "inside"));
    // Searching backwards from position 0 matches only at the start of the name, so this looks for
    // names that begin with "gone.txt." and passes over "gone.txt" itself.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("gone.txt.", 0), std::string::npos) << entry.path();
}

TEST_F(TextEditorTest, ASaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
    Make("");
    const std::filesystem::path sub = dir / "real";
    std::filesystem::create_directories(sub);
    std::ofstream(sub / "target.txt", std::ios::binary) << "old\n";
    // A chain of two links, the second relative to its own folder.
    std::filesystem::create_symlink("real/target.txt", dir / "hop.txt");
    std::filesystem::create_symlink(dir / "hop.txt", dir / "link.txt");
    ASSERT_TRUE(editor->LoadFromFile((dir / "link.txt").c_str()));
    editor->AppendText(XiString("new\n"));
    ASSERT_TRUE(editor->SaveToFile());
    // Renaming a new file over the link's own path would turn the link into a plain file, so both
    // links are checked as well as the target's content.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "hop.txt"));
    std::stringstream back;
    back << std::ifstream(sub / "target.txt", std::ios::binary).rdbuf();
    EXPECT_EQ(back.str(), "old\nnew\n");
    // No temporary file is left beside the link or the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), {}), 1);

    // A link that ends in a loop cannot be saved.
    std::filesystem::create_symlink(dir / "loop_b", dir / "loop_a");
    std::filesystem::create_symlink(dir / "loop_a", dir / "loop_b");
    // Only the path is set, since a loop cannot be opened for loading. The editor keeps its text
    // "old\nnew\n", which differs from "kept\n" below, so an unwanted write would show.
    editor->SetFilePath(XiString((dir / "loop_a").c_str()));
    EXPECT_FALSE(editor->SaveToFile());

    // A file the user may not write stays as it was, although its folder
    // would let a new file replace it.
    const std::filesystem::path locked = dir / "readonly.txt";
    std::ofstream(locked, std::ios::binary) << "kept\n";
    chmod(locked.c_str(), 0400);
    editor->SetFilePath(XiString(locked.c_str()));
    if (geteuid() != 0) {
        EXPECT_FALSE(editor->SaveToFile());
        std::stringstream kept;
        kept << std::ifstream(locked, std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), "kept\n");
    }
    chmod(locked.c_str(), 0600);
}

TEST_F(TextEditorTest, ASavedFileKeepsItsPermissionsAndANewOneIsMade) {
    Make("");
    filemodes::UmaskScope mask;
    const std::filesystem::path file = dir / "shared.txt";
    for (const int mode : filemodes::kKeptModes) {
        SCOPED_TRACE(mode);
        std::ofstream(file, std::ios::binary) << "old\n";
        // The mode is set after the file exists because the umask cuts down the mode given at
        // creation.
        filemodes::SetMode(file, mode);
        ASSERT_TRUE(editor->LoadFromFile(file.c_str()));
        editor->AppendText(XiString("new\n"));
        ASSERT_TRUE(editor->SaveToFile());
        std::stringstream back;
        back << std::ifstream(file, std::ios::binary).rdbuf();
        EXPECT_EQ(back.str(), "old\nnew\n");
        EXPECT_EQ(filemodes::ModeOf(file), mode);
        // Each round starts with a new file instead of writing over one that still has the
        // previous mode.
        std::filesystem::remove(file);
    }
    // A path where no file is yet.
    const std::filesystem::path fresh = dir / "fresh.txt";
    // The text of the last round is still in the editor, and it is what the new file must hold.
    editor->SetFilePath(XiString(fresh.c_str()));
    ASSERT_TRUE(editor->SaveToFile());
    std::stringstream back;
    back << std::ifstream(fresh, std::ios::binary).rdbuf();
    EXPECT_EQ(back.str(), "old\nnew\n");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // "shared.txt" is tested without a trailing dot because the file itself was removed in
        // each round, so neither it nor a temporary may remain. "fresh.txt" does exist, hence the
        // dot there.
        EXPECT_TRUE(name.rfind("fresh.txt.", 0) == std::string::npos && name.rfind("shared.txt", 0) == std::string::npos)
            << name;
    }
}

TEST_F(TextEditorTest, TheWordAtTheCaretIsPickedAndOptionallySelected) {
    // Unlike GetWordAt, a pick on blanks goes forward to the next word, but not past the line end,
    // where it falls back on the word before the caret if that one touches it. An underscore
    // splits words here although IsWordChar accepts it: "ab_cd" at 4 gives 3-5. The selection
    // "-1--1" is -1 and -1 joined by a dash, meaning none.
    struct Case {
        const char* name;
        const char* text; // '|' marks the caret
        const char* word;
        const char* selection; // after a pick with select
    } cases[] = {
        {"inside a word", "fo|o bar", "foo", "0-3"},
        {"at the start of a word", "|foo bar", "foo", "0-3"},
        {"blanks before the next word", "foo| \tbar", "bar", "5-8"},
        {"the end of a line", "foo|\nbar", "foo", "0-3"},
        {"the end of the text", "x foo|", "foo", "2-5"},
        {"punctuation alone", "a |, b", ",", "2-3"},
        {"an underscore ends a run", "ab_c|d", "cd", "3-5"},
        {"an underscore at the caret stands alone", "ab|_c", "_", "2-3"},
        {"only blanks to the line end", "ab  |  \ncd", "", "-1--1"},
        {"an empty text", "|", "", "-1--1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // Erasing the mark moves only the characters behind it, so its position is the caret
        // offset in the cleaned text.
        const size_t at = text.find('|');
        text.erase(at, 1);
        Make(text);
        editor->SetCaret(static_cast<int32_t>(at));
        // The pick without selecting comes first, so that the unchanged caret and selection can be
        // checked and the second pick starts from the same place.
        EXPECT_EQ(std::string(editor->PickWordAtCaret(false).c_str()), c.word);
        EXPECT_EQ(Caret(), static_cast<int32_t>(at)); // without select nothing moves
        EXPECT_EQ(Selection(), "-1--1");
        EXPECT_EQ(std::string(editor->PickWordAtCaret(true).c_str()), c.word);
        EXPECT_EQ(Selection(), c.selection);
        // A selecting pick puts the caret at the end of the word; with no word found it stays
        // where it was.
        if (*c.word)
            EXPECT_EQ(Caret(), editor->View().sel_end);
        else
            EXPECT_EQ(Caret(), static_cast<int32_t>(at));
    }
}

} // namespace
} // namespace xi_test
