/*
 * Drives the edit buffer in memory and compares its text, pieces, undo list and notifications with
 * expected values. Text is held as a chain of pieces, each naming a range of either the loaded
 * store or the add store, and undo changes name the same ranges, so stored characters must survive
 * as long as a step refers to them. A buffer can keep several lists of pieces over one text: an
 * edit reaches each of them but is recorded once. BeginGroup and EndGroup turn the edits between
 * them into one undo step, unless nothing changed. Two randomized tests run thousands of such
 * steps beside a plain string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "project/edit/edit_buffer.h"
#include "tests/project/edit/edit_test_support.h"

namespace {

using Strings = std::vector<std::string>;

// A buffer that records its hook calls and counts removed pieces.
class WatchedBuffer : public XiEditBufferImp {
public:
    // Keeps a reference to the buffer that made it, so a piece must not outlive that buffer.
    class Piece : public XiEditDescriptor {
    public:
        Piece(uint32_t offset, int16_t height, WatchedBuffer& owner)
            : XiEditDescriptor(offset, height), owner_(owner) {}
        // The comparison yields a bool, so it adds 1 when the previous piece still points here and
        // 0 otherwise. The two counters agree only if each removal was announced before the
        // unlinking.
        void OnRemoved(XiEditBufferImp&) override {
            // Still linked when told.
            owner_.removedWhileLinked += GetPrev() && GetPrev()->GetNext(0) == this;
            ++owner_.removed;
        }

    private:
        WatchedBuffer& owner_;
    };

    // The buffer obtains its pieces through this method, which is how a removal comes to reach the
    // counters.
    XiEditDescriptor* MakeDescriptor(uint32_t offset, uint16_t height) override {
        return new Piece(offset, static_cast<int16_t>(height), *this);
    }
    // Logs one entry a call, such as "abc@0..def": the text of the first piece, the position, and
    // the text of the last piece. A piece's text is a range of a store with no terminator of its
    // own, so its length is passed along.
    void DescriptorsChanged(XiEditDescriptor* first, int32_t position, XiEditDescriptor* last) override {
        hooks.push_back(std::string(first->GetText(*this), first->GetLength()) + "@" +
                        std::to_string(position) + ".." +
                        std::string(last->GetText(*this), last->GetLength()));
    }

    Strings hooks;
    int removed = 0;
    int removedWhileLinked = 0;
};

// The stream reads straight from bytes, which therefore has to live until fclose; the buffer is
// used after bytes is gone and so relies on its own copy. fmemopen may refuse a size of zero, so
// pass a text that is not empty.
XiHandle<WatchedBuffer> WatchedWith(const char* loaded) {
    auto buffer = XiMake<WatchedBuffer>();
    buffer->Reset();
    std::string bytes(loaded);
    FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
    EXPECT_TRUE(buffer->LoadFile(file, false));
    std::fclose(file);
    return buffer;
}

TEST(EditBuffer, TypingIsOneStepThatUndoAndRedoReplay) {
    auto buffer = BufferWith("ab\ncd");
    auto editor = XiMake<RecordingEditor>();
    buffer->SetEditor(editor);
    EXPECT_EQ(buffer->CountLines(), 1);
    EXPECT_EQ(buffer->GetChar(3), 'c');

    TypeAt(*buffer, "xyz", 2);
    // Inserting inside a piece cuts it in two. "ab" and "\ncd" still name the loaded store, and
    // the new piece between them names the add store.
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"ab", "xyz", "\ncd"}));
    EXPECT_EQ(buffer->GetUndoPos(), 1);
    ASSERT_EQ(buffer->GetUndoGroup(0)->GetCount(), 1);
    const XiEditChangeImp& change = *buffer->GetUndoGroup(0)->At(0);
    EXPECT_EQ(change.GetOp(), kXiEditInsert);
    EXPECT_EQ(change.GetPosition(), 2);
    EXPECT_EQ(change.GetLength(), 3u);
    EXPECT_TRUE(change.IsInAdd());
    EXPECT_TRUE(buffer->IsModified());

    EXPECT_TRUE(buffer->Undo());
    EXPECT_EQ(Text(*buffer), "ab\ncd");
    // Undo takes out the typed piece but does not rejoin the halves, so the text is restored while
    // the split stays.
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"ab", "\ncd"}));
    // The list holds nothing from the typing itself, so only the undo called the editor. Extents
    // and lines come before the caret, and the repaint comes last. Undo puts the caret at 2, where
    // the text was taken out; redo puts it at 5, behind the three characters put back.
    EXPECT_EQ(editor->calls, (Strings{"extents", "lines", "caret 2", "repaint"}));
    EXPECT_FALSE(buffer->IsModified());
    EXPECT_FALSE(buffer->Undo());

    editor->calls.clear();
    EXPECT_TRUE(buffer->Redo());
    EXPECT_EQ(Text(*buffer), "abxyz\ncd");
    EXPECT_EQ(editor->calls, (Strings{"extents", "lines", "caret 5", "repaint"}));
    EXPECT_TRUE(buffer->IsModified());
    EXPECT_FALSE(buffer->Redo());
    CheckIndex(*buffer);

    buffer->SetEditorReadOnly(true);
    EXPECT_EQ(editor->calls.back(), "read-only");
    buffer->SetEditor(XiHandle<XiBufferEditorImp>());
    EXPECT_TRUE(buffer->Undo()); // no editor: nothing to call
    EXPECT_EQ(editor->calls.back(), "read-only");
}

TEST(EditBuffer, PendingPieceGrowsOnlyWhileTypingContinues) {
    auto buffer = BufferWith("abcdefgh");
    TypeAt(*buffer, "1", 2);
    TypeAt(*buffer, "2", 3); // right after the pending piece: extends it
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"ab", "12", "cdefgh"}));
    // In "ab12cdefgh" position 7 lies behind "cde", so "cdefgh" is split there and "12" stops
    // growing.
    TypeAt(*buffer, "3", 7); // elsewhere: a new pending piece
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"ab", "12", "cde", "3", "fgh"}));
    EXPECT_EQ(buffer->GetPendingDescriptor()->GetLength(), 1u);

    buffer->BeginGroup();
    buffer->InsertText(XiString("45"), 8, true); // forced: not into the pending piece
    buffer->EndGroup();
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"ab", "12", "cde", "3", "45", "fgh"}));
    EXPECT_EQ(Text(*buffer), "ab12cde345fgh");
    CheckIndex(*buffer);
}

TEST(EditBuffer, DeleteRecordsOneChangePerPieceTouched) {
    auto buffer = BufferWith("ab\ncd");
    TypeAt(*buffer, "xyz", 2);
    DeleteAt(*buffer, 1, 3);
    EXPECT_EQ(Text(*buffer), "az\ncd");
    // Deleting three characters at 1 from "abxyz\ncd" takes "b" from the loaded piece and "xy"
    // from the typed one, hence two changes. Both are at position 1, because a change's position
    // counts from the text as the earlier changes of the group left it: with "b" gone, "xy" starts
    // at 1.
    const XiEditChangeGroupImp& group = *buffer->GetUndoGroup(1);
    ASSERT_EQ(group.GetCount(), 2);
    EXPECT_EQ(group.At(0)->GetPosition(), 1);
    EXPECT_EQ(group.At(0)->GetLength(), 1u);
    EXPECT_FALSE(group.At(0)->IsInAdd());
    EXPECT_EQ(group.At(0)->GetOffset(), 1u);
    EXPECT_EQ(group.At(1)->GetPosition(), 1);
    EXPECT_EQ(group.At(1)->GetLength(), 2u);
    EXPECT_TRUE(group.At(1)->IsInAdd());
    // The deletion names the very characters the typing stored, so undo can put them back from the
    // add store.
    EXPECT_EQ(buffer->GetUndoGroup(0)->At(0)->GetOffset(), group.At(1)->GetOffset());
    EXPECT_EQ(group.At(1)->GetOp(), kXiEditDelete);

    // The second argument is an end position, not a length: 1 to 3 of "az\ncd" is "z\n". The
    // returned array belongs to the caller, who frees it with delete[].
    char* range = buffer->GetRange(1, 3);
    EXPECT_STREQ(range, "z\n");
    delete[] range;
    EXPECT_TRUE(buffer->Undo());
    range = buffer->GetRange(2, 5);
    EXPECT_STREQ(range, "xyz");
    delete[] range;
}

TEST(EditBuffer, DeletedPendingPieceIsReusedWhereTheAddBufferEnded) {
    auto buffer = BufferWith("abcd");
    TypeAt(*buffer, "xyz", 2);
    XiEditDescriptor* pending = buffer->GetPendingDescriptor();
    DeleteAt(*buffer, 2, 3);
    EXPECT_EQ(Text(*buffer), "abcd");
    // The emptied pending piece is kept for the next insertion rather than replaced, so the same
    // address must come back here and after the typing below.
    EXPECT_EQ(buffer->GetPendingDescriptor(), pending);
    EXPECT_EQ(pending->GetLength(), 0u);
    TypeAt(*buffer, "Q", 1);
    EXPECT_EQ(buffer->GetPendingDescriptor(), pending);
    // Offsets 0 to 2 still hold the "xyz" that two undo steps name; writing "Q" over them would
    // make the undos below restore the wrong text.
    EXPECT_EQ(pending->GetOffset(), 3u); // after x, y, z
    EXPECT_EQ(Text(*buffer), "aQbcd");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(buffer->Undo());
    EXPECT_EQ(Text(*buffer), "abcd");
    CheckIndex(*buffer);
}

// Typing after a deletion at the end of the pending piece used to write
// over the deleted characters, which the deletion's undo still names.
TEST(EditBuffer, TypingAfterDeletingThePendingEndKeepsTheDeletedCharacters) {
    auto buffer = BufferWith("0123");
    TypeAt(*buffer, "abc", 4);
    DeleteAt(*buffer, 5, 2); // "bc", the end of the pending piece
    // Position 5 is the end of the pending piece again, now just "a", but "bc" still follows it in
    // the add buffer. The new characters have to be stored behind "bc" and so cannot simply
    // lengthen that piece.
    TypeAt(*buffer, "XY", 5);
    EXPECT_EQ(Text(*buffer), "0123aXY");
    ASSERT_TRUE(buffer->Undo());
    EXPECT_EQ(Text(*buffer), "0123a");
    ASSERT_TRUE(buffer->Undo());
    EXPECT_EQ(Text(*buffer), "0123abc");
    ASSERT_TRUE(buffer->Undo());
    EXPECT_EQ(Text(*buffer), "0123");
    // Redo returns false once no step is left, which ends the loop.
    while (buffer->Redo()) {
    }
    EXPECT_EQ(Text(*buffer), "0123aXY");
}

TEST(EditBuffer, UndoStepsAndTheSavedPosition) {
    auto buffer = BufferWith("text");
    buffer->BeginGroup();
    buffer->EndGroup();
    EXPECT_EQ(buffer->GetUndoCount(), 0); // an empty group is no step

    buffer->BeginGroup(); // nested groups make one step
    buffer->InsertChar('1', 0);
    buffer->BeginGroup();
    buffer->InsertChar('2', 1);
    buffer->EndGroup();
    buffer->EndGroup();
    EXPECT_EQ(buffer->GetUndoCount(), 1);
    TypeAt(*buffer, "3", 2);
    TypeAt(*buffer, "4", 3);
    EXPECT_EQ(Text(*buffer), "1234text");

    FILE* sink = std::tmpfile();
    ASSERT_TRUE(buffer->SaveFile(sink));
    std::fclose(sink);
    // The position counts steps, not characters: the nested group is one, and "3" and "4" are one
    // each.
    EXPECT_EQ(buffer->GetSavedPos(), 3);
    EXPECT_FALSE(buffer->IsModified());
    // Moving to position 2 leaves the saved position, so the text counts as modified; redo returns
    // to 3 and clears that again.
    ASSERT_TRUE(buffer->Undo());
    EXPECT_TRUE(buffer->IsModified());
    ASSERT_TRUE(buffer->Redo());
    EXPECT_FALSE(buffer->IsModified());

    ASSERT_TRUE(buffer->Undo());
    ASSERT_TRUE(buffer->Undo());
    TypeAt(*buffer, "x", 0); // drops the two redo steps
    // The two undos went back to position 1, so one old step remains and the typing adds the
    // second.
    EXPECT_EQ(buffer->GetUndoCount(), 2);
    EXPECT_FALSE(buffer->Redo());
    // The saved text belonged to position 3, which went with the dropped steps. With -1 no
    // position matches the file any more, so even the undo below leaves the buffer modified.
    EXPECT_EQ(buffer->GetSavedPos(), -1);
    ASSERT_TRUE(buffer->Undo());
    EXPECT_TRUE(buffer->IsModified());
    EXPECT_EQ(Text(*buffer), "12text");
}

TEST(EditBuffer, EveryListFollowsEveryEdit) {
    auto buffer = WatchedWith("abcdef");
    // Selecting an index that has no list yet makes one under that name, fills it from the current
    // list and makes it current.
    buffer->SelectList(1, XiString("second"));
    EXPECT_EQ(buffer->GetListIndex(), 1);
    XiString name;
    buffer->GetListName(name);
    EXPECT_STREQ(name.c_str(), "second");
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"abcdef"}));

    buffer->hooks.clear();
    TypeAt(*buffer, "X", 3);
    // The hook names the pieces on either side of the change, not the changed one: "abc", which
    // starts at 0, and "def", with "X" between them.
    EXPECT_EQ(buffer->hooks, (Strings{"abc@0..def", "abc@0..def"})); // once per list
    buffer->hooks.clear();
    DeleteAt(*buffer, 2, 3); // "cXd"
    EXPECT_EQ(buffer->hooks, (Strings{"ab@0..ef", "ab@0..ef"}));
    // The deletion reaches into "abc", "X" and "def", one change for each; if both lists recorded
    // it, there would be six. Only "X" goes away whole, while its neighbours are shortened to "ab"
    // and "ef" and stay linked.
    EXPECT_EQ(buffer->GetUndoGroup(1)->GetCount(), 3); // recorded by one list only
    EXPECT_EQ(buffer->removed, 2);                     // the X piece, in each list
    EXPECT_EQ(buffer->removedWhileLinked, 2);

    buffer->SelectList(0, XiString());
    EXPECT_EQ(Text(*buffer), "abef");
    CheckIndex(*buffer);
    // This silences the calls only. The "Z" typed meanwhile must still reach both lists, which
    // switching to list 1 shows.
    buffer->SuppressHook(true);
    buffer->hooks.clear();
    TypeAt(*buffer, "Z", 4);
    EXPECT_TRUE(buffer->hooks.empty());
    buffer->SelectList(1, XiString("second"));
    EXPECT_EQ(Text(*buffer), "abefZ");

    buffer->SelectList(1, XiString("renamed")); // replaced, filled from the current list
    EXPECT_EQ(Text(*buffer), "abefZ");
    buffer->RemoveList(1);
    // Removing the current list leaves no list current, so the index is -1 and there is no first
    // descriptor to walk from.
    EXPECT_EQ(buffer->GetListIndex(), -1);
    EXPECT_EQ(buffer->GetFirstDescriptor(), nullptr);
    buffer->RemoveList(5); // no such entry
}

TEST(EditBuffer, CompactJoinsPiecesThatContinueEachOther) {
    auto buffer = BufferWith("abcdef");
    TypeAt(*buffer, "X", 3);
    DeleteAt(*buffer, 3, 1);
    // Taking "X" out leaves two pieces that name neighbouring ranges of the loaded store, offsets
    // 0 to 2 and 3 to 5. That adjacency is what allows Compact to join them.
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"abc", "def"}));
    buffer->Compact();
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"abcdef"}));
    CheckIndex(*buffer);
    // The undo step was recorded against the old pieces, so it has to work from positions and
    // store ranges: it splits "abcdef" at 3 again to put "X" back.
    ASSERT_TRUE(buffer->Undo()); // undo and typing still work on the new pieces
    EXPECT_EQ(Text(*buffer), "abcXdef");
    TypeAt(*buffer, "Y", 4);
    EXPECT_EQ(Text(*buffer), "abcXYdef");
}

TEST(EditBuffer, SplitAtMakesABoundary) {
    auto buffer = BufferWith("abcdef");
    // The returned piece is the one in front of the boundary, and the text itself does not change.
    XiEditDescriptor* front = buffer->SplitAt(2);
    EXPECT_EQ(front->GetLength(), 2u);
    EXPECT_EQ(PieceTexts(*buffer), (Strings{"ab", "cdef"}));
    TypeAt(*buffer, "xyz", 4);
    // Cuts "xyz" into "x" and "yz", and "yz" stays pending. If the buffer still took that piece to
    // start at 4 with length 2, position 6 would look like its end and "!" would land behind the
    // z.
    buffer->SplitAt(5);      // inside the pending piece, which now starts at 5
    TypeAt(*buffer, "!", 6); // inside it again, not after it
    EXPECT_EQ(Text(*buffer), "abcdxy!zef");
    CheckIndex(*buffer);
}

TEST(EditBuffer, AppendTextRecordsOnlyInsideAGroup) {
    auto buffer = XiMake<XiEditBufferImp>();
    buffer->Reset();
    buffer->AppendText(XiString("one\n"));
    EXPECT_EQ(buffer->GetUndoCount(), 0);
    buffer->BeginGroup();
    buffer->AppendText(XiString("two\n"));
    buffer->EndGroup();
    EXPECT_EQ(Text(*buffer), "one\ntwo\n");
    EXPECT_EQ(buffer->CountLines(), 2);
    // Only "two\n" is taken back; "one\n" was appended outside a group and left no step.
    ASSERT_TRUE(buffer->Undo());
    EXPECT_EQ(Text(*buffer), "one\n");
    buffer->BeginGroup();
    buffer->InsertText(XiString(""), 4, false); // changes nothing
    buffer->EndGroup();
    buffer->AppendText(XiString("three"));
    EXPECT_EQ(Text(*buffer), "one\nthree");
    EXPECT_EQ(buffer->GetChar(4), 't');
    // "one\nthree" has nine characters, positions 0 to 8, so 9 is the first one past the end.
    EXPECT_EQ(buffer->GetChar(9), '\0'); // outside the text
    CheckIndex(*buffer);
}

// An empty insertion, an empty append and an empty piece: the pieces, the
// text, the undo list, the modified flag, the change marks and the hooks
// stay as they were, in every list, wherever they are asked for.
TEST(EditBuffer, AnEmptyInsertChangesNothingAndRecordsNothing) {
    // Positions refer to "ab\nXcdef", the text at the time of the edit: 1 is inside "ab\n", 3 is
    // between "ab\n" and "X", 4 is right behind the pending "X", and 5 is inside "cdef".
    struct Case {
        const char* name;
        std::function<void(XiEditBufferImp&)> edit;
    } cases[] = {
        {"text at the start", [](XiEditBufferImp& b) { b.InsertText(XiString(""), 0, false); }},
        {"text inside a piece", [](XiEditBufferImp& b) { b.InsertText(XiString(""), 1, false); }},
        {"text at a piece boundary", [](XiEditBufferImp& b) { b.InsertText(XiString(""), 3, true); }},
        {"text right after the pending piece", [](XiEditBufferImp& b) { b.InsertText(XiString(""), 4, false); }},
        {"text at the end", [](XiEditBufferImp& b) { b.InsertText(XiString(""), b.GetLength(), false); }},
        {"an append", [](XiEditBufferImp& b) { b.AppendText(XiString("")); }},
        {"a piece inside a piece", [](XiEditBufferImp& b) { b.InsertPiece(5, 0, true, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = WatchedWith("ab\ncdef");
        buffer->SelectList(1, XiString("other"));
        TypeAt(*buffer, "X", 3); // pieces "ab\n", "X", "cdef" with the pending piece linked
        const Strings pieces = PieceTexts(*buffer);
        buffer->SelectList(0, XiString());
        // These are the pieces of list 0, which is current during the edit, while pieces above
        // came from list 1. The checks after the edit switch lists in the same way.
        const Strings otherPieces = PieceTexts(*buffer);
        // Typing "X" had set the flag, so it is cleared here; otherwise an empty edit that sets it
        // would go unnoticed.
        buffer->SetModified(false);
        const int32_t steps = buffer->GetUndoCount();
        const uint32_t changes = buffer->GetChangeCount();
        buffer->hooks.clear();

        buffer->BeginGroup();
        c.edit(*buffer);
        buffer->EndGroup();

        EXPECT_EQ(Text(*buffer), "ab\nXcdef");
        EXPECT_EQ(PieceTexts(*buffer), otherPieces);
        EXPECT_EQ(buffer->GetUndoCount(), steps);
        EXPECT_FALSE(buffer->IsModified());
        EXPECT_EQ(buffer->GetChangeCount(), changes);
        EXPECT_TRUE(buffer->hooks.empty());
        buffer->SelectList(1, XiString("other"));
        EXPECT_EQ(PieceTexts(*buffer), pieces);
        CheckIndex(*buffer);
        // Typing on where the pending piece ends still extends it.
        TypeAt(*buffer, "Y", 4);
        EXPECT_EQ(Text(*buffer), "ab\nXYcdef");
        // "X" and "Y" share one piece but were typed in separate groups, so it takes two undos to
        // remove them.
        ASSERT_TRUE(buffer->Undo());
        ASSERT_TRUE(buffer->Undo());
        EXPECT_EQ(Text(*buffer), "ab\ncdef");
    }
}

class Client : public XiEditBufferClientImp {
    XI_TYPE_OWN(Client)
public:
    explicit Client(Strings& log, const char* name) : log_(log), name_(name) {}
    void OnBufferChange(int32_t kind, int32_t a, int32_t b, int32_t c) override {
        log_.push_back(name_ + " change " + std::to_string(kind) + " " + std::to_string(a) + " " +
                       std::to_string(b) + " " + std::to_string(c));
    }
    void Detach() override {}
    void OnBufferDestroyed() override { log_.push_back(name_ + " destroyed"); }

private:
    // A reference, so the log must outlive the clients; the test declares it before them for that
    // reason.
    Strings& log_;
    std::string name_;
};

TEST(EditBuffer, ClientsAreToldInOrderAndOfTheEnd) {
    Strings log;
    auto first = XiMake<Client>(log, "first");
    auto second = XiMake<Client>(log, "second");
    {
        // The inner block ends the buffer's life while the log and both clients still exist, so
        // the final notice can be recorded.
        auto buffer = BufferWith("x");
        buffer->AddClient(first);
        buffer->AddClient(second);
        buffer->NotifyClients(3, 1, 2, 4);
        buffer->RemoveClient(first);
        buffer->RemoveClient(first); // not there any more
        buffer->NotifyClients(5, 0, 0, 0);
        EXPECT_TRUE(buffer->GetPromptOnClose());
        buffer->ClearPromptOnClose();
        EXPECT_FALSE(buffer->GetPromptOnClose());
    }
    // "first" was taken off before the second notice, so it hears neither that one nor the end of
    // the buffer.
    EXPECT_EQ(log, (Strings{"first change 3 1 2 4", "second change 3 1 2 4", "second change 5 0 0 0",
                            "second destroyed"}));
}

// Random edits, undos and redos over two lists against a plain string.
TEST(EditBuffer, RandomEditsMatchAPlainString) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing step
    // number can be reached again.
    std::mt19937 random(12345);
    auto buffer = BufferWith("The quick brown fox\njumps over\nthe lazy dog.\n");
    buffer->SelectList(1, XiString("other"));
    // states[n] is the text expected at undo position n, and at follows the buffer's own position
    // through undo, redo and new steps.
    std::vector<std::string> states{Text(*buffer)}; // text after each undo step
    size_t at = 0;
    for (int step = 0; step < 3000; ++step) {
        const int32_t length = buffer->GetLength();
        const int kind = static_cast<int>(random() % 10);
        // A refused undo falls through to the next conditions, which also cover the lower kinds:
        // with kind 0 and nothing to undo, redo is tried, and if that is refused too the buffer is
        // compacted. Kinds 5 to 9 edit.
        if (kind < 3 && buffer->Undo()) {
            --at;
        } else if (kind < 4 && buffer->Redo()) {
            ++at;
        } else if (kind < 5) {
            buffer->Compact();
        } else {
            std::string text = states[at];
            buffer->BeginGroup();
            // There is at least one round, and each branch inserts or deletes something, so the
            // group always becomes a step and states stays in line with the undo list.
            for (int n = static_cast<int>(random() % 3) + 1; n > 0; --n) {
                const int32_t len = static_cast<int32_t>(text.size());
                // The remainder runs from 0 to len, so inserting at the very end is included; a
                // deletion needs len > pos to have something to remove.
                const int32_t pos = static_cast<int32_t>(random() % (len + 1));
                if (random() % 2 && len > pos) {
                    // Between 1 and 6 characters but never past the end: with three left behind
                    // pos, the count is 1 to 3.
                    const int32_t count = 1 + static_cast<int32_t>(random() % std::min(len - pos, 6));
                    buffer->Delete(pos, count, true);
                    text.erase(pos, count);
                } else if (random() % 2) {
                    const char c = static_cast<char>('a' + random() % 26);
                    buffer->InsertChar(c, pos);
                    text.insert(pos, 1, c);
                } else {
                    buffer->InsertText(XiString("<>"), pos, random() % 4 == 0);
                    text.insert(pos, "<>");
                }
            }
            buffer->EndGroup();
            // A new step drops the redo steps, so the texts beyond at go as well. With seven
            // states and at 4, the resize keeps indexes 0 to 4 and the new text becomes index 5.
            states.resize(at + 1);
            states.push_back(text);
            ++at;
        }
        ASSERT_EQ(Text(*buffer), states[at]) << "step " << step << " length before " << length;
        // The edits were made with list 1 current, so the text and index of list 0 are compared as
        // well. List 1 is selected again before going on.
        if (step % 97 == 0) {
            ASSERT_EQ(CheckIndex(*buffer), states[at].size());
            buffer->SelectList(0, XiString());
            ASSERT_EQ(Text(*buffer), states[at]);
            ASSERT_EQ(CheckIndex(*buffer), states[at].size());
            buffer->SelectList(1, XiString("other"));
        }
    }
}

// A reader that remembers the text as it was at a change count may trust
// the part before EarliestChangeSince; the buffer's line count holds after
// every kind of edit, undone and redone too.
TEST(EditBuffer, TheLineCountAndTheChangeMarksFollowEveryEdit) {
    std::mt19937 random(777);
    auto buffer = BufferWith("one\ntwo\n\nthree\nfour");
    std::vector<std::string> states{Text(*buffer)};
    size_t at = 0;
    uint32_t seenAt = buffer->GetChangeCount();
    std::string seen = states[0];
    for (int step = 0; step < 2000; ++step) {
        const int kind = static_cast<int>(random() % 10);
        if (kind < 2 && buffer->Undo()) {
            --at;
        } else if (kind < 3 && buffer->Redo()) {
            ++at;
        } else {
            std::string text = states[at];
            buffer->BeginGroup();
            for (int n = static_cast<int>(random() % 3) + 1; n > 0; --n) {
                const int32_t len = static_cast<int32_t>(text.size());
                const int32_t pos = static_cast<int32_t>(random() % (len + 1));
                if (random() % 2 && len > pos) {
                    const int32_t count = 1 + static_cast<int32_t>(random() % std::min(len - pos, 9));
                    buffer->Delete(pos, count, true);
                    text.erase(pos, count);
                } else if (random() % 2) {
                    // The remainder is non-zero in two cases out of three, so newlines outnumber
                    // the plain characters.
                    const char c = random() % 3 ? '\n' : 'x';
                    buffer->InsertChar(c, pos);
                    text.insert(pos, 1, c);
                } else {
                    buffer->InsertText(XiString("a\nb\n"), pos, random() % 4 == 0);
                    text.insert(pos, "a\nb\n");
                }
            }
            buffer->EndGroup();
            states.resize(at + 1);
            states.push_back(text);
            ++at;
        }
        const std::string& now = states[at];
        ASSERT_EQ(Text(*buffer), now) << "step " << step;
        ASSERT_EQ(buffer->CountLines(), std::count(now.begin(), now.end(), '\n')) << "step " << step;
        const int32_t earliest = buffer->EarliestChangeSince(seenAt);
        // INT32_MAX means no change since the mark, so the texts must be equal. The reverse is not
        // required: an edit that has been undone still reports its position although the text is
        // back to what it was.
        if (earliest == INT32_MAX) {
            ASSERT_EQ(now, seen) << "step " << step;
        } else {
            // Deletions can leave either text shorter than the reported position, so the
            // comparison is cut to the shortest of the three lengths.
            const size_t kept = std::min<size_t>({static_cast<size_t>(earliest), now.size(), seen.size()});
            ASSERT_EQ(now.substr(0, kept), seen.substr(0, kept)) << "step " << step;
        }
        // The mark is renewed at every fifth step only, so the answers checked span one to five
        // steps of changes.
        if (step % 5 == 0) {
            seenAt = buffer->GetChangeCount();
            seen = now;
        }
    }
}

TEST(EditBuffer, AChangeMarkNamesTheLowestChangeAndForgetsOnlyPastItsLog) {
    auto buffer = BufferWith("abc\ndef\nghi\n");
    const uint32_t start = buffer->GetChangeCount();
    EXPECT_EQ(buffer->EarliestChangeSince(start), INT32_MAX);
    buffer->BeginGroup();
    buffer->InsertChar('\n', 9);
    buffer->Delete(5, 2, true);
    buffer->EndGroup();
    // The insertion at 9 and the deletion at 5 count as two changes, and the lower position wins.
    // From start + 1 on only the deletion is left, which gives 5 again.
    EXPECT_EQ(buffer->EarliestChangeSince(start), 5);
    EXPECT_EQ(buffer->EarliestChangeSince(start + 1), 5);
    // The inserted newline raises the count from 3 to 4; the two deleted characters are "ef", so
    // they take none away.
    EXPECT_EQ(buffer->CountLines(), 4);
    EXPECT_TRUE(buffer->Undo());
    EXPECT_EQ(buffer->CountLines(), 3);
    // Appending, outside a group, changes the text at its end.
    const uint32_t beforeAppend = buffer->GetChangeCount();
    buffer->AppendText(XiString("j\n\n"));
    // After the undo the text is twelve characters long again, so the append starts at 12, and its
    // two newlines bring the count from 3 to 5.
    EXPECT_EQ(buffer->EarliestChangeSince(beforeAppend), 12);
    EXPECT_EQ(buffer->CountLines(), 5);
    // More changes than the log holds: nothing before them can be trusted.
    const uint32_t many = buffer->GetChangeCount();
    buffer->BeginGroup();
    // All forty insertions go in at position 15 or later, yet the answer falls to 0 because the
    // log no longer reaches back to the mark.
    for (int i = 0; i < 40; ++i)
        buffer->InsertChar('z', buffer->GetLength());
    buffer->EndGroup();
    EXPECT_EQ(buffer->EarliestChangeSince(many), 0);
    // A load replaces the whole text and its count.
    const uint32_t beforeLoad = buffer->GetChangeCount();
    std::string bytes = "1\n2\n3\n4\n5\n6\n";
    FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_TRUE(file);
    ASSERT_TRUE(buffer->LoadFile(file, false));
    std::fclose(file);
    EXPECT_EQ(buffer->EarliestChangeSince(beforeLoad), 0);
    EXPECT_EQ(buffer->CountLines(), 6);
}

} // namespace
