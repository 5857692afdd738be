// The text-editor target: a text given to a text editor control in an
// interface window, then a sequence of what a user does to it: typing and
// the editing and movement keys with Shift and Ctrl, the edit menu with the
// clipboard, Replace All and Find Next, line jumps, selections, presses,
// drags and the wheel, the scroll bars, the read-only switch and the
// control's size. The seed of the piece levels comes from the input, so
// that the index of the pieces takes another shape for each.
//
// Beside the sanitizers and the buffer's own assertions the target checks,
// after every step: the caret and the selection lie inside the text and
// the caret's column word is its offset's; the pieces spell the text
// without an empty one; the text of each undo position is the one it had
// when that step was made (an undo or redo step that yields another text,
// or a text changed without a step, aborts); and
// the pane's line table is the start of what a plain scan of the text finds
// from the first visible line.
//
// Input: two bytes of the level seed, a byte of the pane's lines, a byte of
// the control's width, the text (a length byte and its bytes, NUL as a line
// feed), then steps of an operation byte and its arguments.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/text_editor.h"
#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_frame.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/edit_menu.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_classes.h"

namespace {

constexpr size_t kMaxSteps = 400;
constexpr int32_t kMaxText = 20000; // steps that would grow the text further are skipped

// The input read as the target's numbers and texts.
class Reader : public FuzzBytes {
public:
    using FuzzBytes::FuzzBytes;
    uint16_t Word() noexcept { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    // A position from 0 to length.
    int32_t Position(int32_t length) noexcept { return static_cast<int32_t>(Word() % (length + 1)); }
    // Up to max bytes; NUL stands for a line feed, which XiString could not hold.
    std::string Text(size_t max) {
        const size_t n = Byte() % (max + 1);
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = Byte();
            out.push_back(c == 0 ? '\n' : static_cast<char>(c));
        }
        return out;
    }
};


// An interface window holding one text editor, made once for the process.
class Stage {
public:
    Stage() {
        itf_ = XiMake<XiInterfaceImp>(1);
        editor_ = XiMake<XiTextEditorImp>(100, XiRect{});
        editor_->SetPixelRect(XiRect{0, 0, 400, 600});
        itf_->AddChild(editor_);
        if (!itf_->Create(XiHandle<XiControlImp>()))
            std::abort();
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        window_ = XiMake<XiWindowImp>(XiItfDataOf(itf_->GetCObject())->window);
        itf_->SetWindow(window_.Get());
        XiFontHandle mono; // fixed pitch: every column one width
        editor_->SetFont(XiFontGet(mono, 0, 10, false, false, false));
        editor_->RebuildLineStarts(); // measures the font in the window
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    XiTextEditorImp& Editor() { return *editor_; }
    XinWindow* Window() const { return itf_->GetWindowHandle(); }

private:
    XiHandle<XiInterfaceImp> itf_;
    XiHandle<XiTextEditorImp> editor_;
    XiHandle<XiWindowImp> window_;
};

Stage& TheStage() {
    static Stage* stage = new Stage; // lives to the end of the process, as the window does
    return *stage;
}

[[noreturn]] void Fail(size_t step, const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "text editor: step %zu: %s %s\n", step, what, detail.c_str());
    std::abort();
}

std::string TextOf(XiEditBufferImp& buffer) {
    char* range = buffer.GetRange(0, buffer.GetLength());
    std::string text(range, static_cast<size_t>(buffer.GetLength()));
    delete[] range;
    return text;
}

// The control at the given number of whole lines and width, the pane taken
// from it, as a window lays it out.
void Place(XiTextEditorImp& editor, int32_t lines, int32_t width) {
    const XiTextViewState& view = editor.View();
    XiRect rect;
    rect.Set(0, 0, view.margin_top + 2 + lines * view.line_height, 100 + width * 4);
    editor.SetPixelRect(rect);
    XiRect pane;
    editor.GetTextRect(pane);
    editor.SetTextRect(pane);
}

// The line table a pane from line first may hold: the starts of that line
// and the ones below, closed by the end of the text (one past it without a
// final line feed); a pane below the text holds the closing entry only.
std::vector<int32_t> ScanTable(const std::string& text, int32_t first) {
    std::vector<int32_t> starts{0};
    for (int32_t i = 0; i < static_cast<int32_t>(text.size()); ++i)
        if (text[static_cast<size_t>(i)] == '\n')
            starts.push_back(i + 1);
    std::vector<int32_t> table;
    for (int32_t k = std::max(first, 0); k < static_cast<int32_t>(starts.size()); ++k)
        table.push_back(starts[static_cast<size_t>(k)]);
    const int32_t end = static_cast<int32_t>(text.size()) + (text.empty() || text.back() != '\n' ? 1 : 0);
    if (table.empty() || table.back() != end)
        table.push_back(end);
    return table;
}

void CheckPieces(XiEditBufferImp& buffer, size_t step) {
    uint32_t total = 0;
    for (const XiEditDescriptor* p = buffer.GetFirstDescriptor()->GetNext(0); p; p = p->GetNext(0)) {
        if (p->GetLength() == 0)
            Fail(step, "an empty piece is linked");
        total += p->GetLength();
    }
    if (total != static_cast<uint32_t>(buffer.GetLength()))
        Fail(step, "the pieces do not add up to the length");
}

void CheckView(XiTextEditorImp& editor, const std::string& text, size_t step) {
    const XiTextViewState& view = editor.View();
    const int32_t length = static_cast<int32_t>(text.size());
    if (view.caret_offset < 0 || view.caret_offset > length)
        Fail(step, "the caret stands outside the text", std::to_string(view.caret_offset));
    if ((view.sel_start == -1) != (view.sel_end == -1) ||
        (view.sel_start != -1 &&
         (view.sel_start < 0 || view.sel_start > view.sel_end || view.sel_end > length)))
        Fail(step, "the selection lies outside the text",
             std::to_string(view.sel_start) + "-" + std::to_string(view.sel_end));
    // The caret's column word counts from the start of its line: the
    // movement and deletion keys step it on from there.
    const size_t feed = view.caret_offset > 0 ? text.rfind('\n', static_cast<size_t>(view.caret_offset - 1))
                                              : std::string::npos;
    const int32_t column =
        view.caret_offset - (feed == std::string::npos ? 0 : static_cast<int32_t>(feed) + 1);
    if (view.caret_col != column)
        Fail(step, "the caret's column is not its offset's",
             std::to_string(view.caret_col) + " " + std::to_string(column));
    editor.RebuildLineStarts();
    const std::vector<int32_t> want = ScanTable(text, editor.GetFirstVisibleLine());
    if (view.count <= 0)
        Fail(step, "the pane has no line table");
    const int32_t whole = view.line_height > 0 ? (view.rect.bottom - view.rect.top) / view.line_height : 0;
    if (static_cast<size_t>(view.count) > want.size() ||
        (static_cast<size_t>(view.count) < want.size() && view.count < whole + 1))
        Fail(step, "the pane holds the wrong number of lines", std::to_string(view.count));
    for (int32_t i = 0; i < view.count; ++i)
        if (view.lines[i] != want[static_cast<size_t>(i)])
            Fail(step, "the pane shows another line", std::to_string(i));
}

// The keys a step may press besides the printable ones.
constexpr int32_t kKeys[] = {8,
                             9,
                             10,
                             13,
                             127,
                             29,
                             kXiKeyUp,
                             kXiKeyDown,
                             kXiKeyRight,
                             kXiKeyLeft,
                             kXiKeyPageUp,
                             kXiKeyPageDown,
                             kXiKeyHome,
                             kXiKeyEnd,
                             kXiKeyInsert,
                             kXiKeyWordLeft,
                             kXiKeyWordRight,
                             kXiKeyShiftTab};

void Press(XiTextEditorImp& editor, int32_t key, uint8_t flags) {
    XiKeyEvent event;
    event.key = key;
    event.shift = (flags & 1) != 0;
    event.control = (flags & 2) != 0;
    // Ctrl+S would save: the editor has no file, so the save only fails.
    (void)editor.OnChar(XiHandle<XiControlImp>(&editor), event);
}

// A point over the control or just outside it.
XiPoint PointFrom(Reader& in, const XiTextEditorImp& editor) {
    XiRect r;
    editor.GetRect(r);
    XiPoint p;
    p.Set(r.left - 8 + in.Byte() % (r.right - r.left + 16), r.top - 40 + in.Word() % (r.bottom - r.top + 80));
    return p;
}

// With QN_FUZZ_VERBOSE set, each step's operation and the caret after it go
// to stderr.
bool Verbose() {
    static const bool verbose = std::getenv("QN_FUZZ_VERBOSE") != nullptr;
    return verbose;
}

// One step of the user; true when it was an undo or a redo command.
bool Step(Reader& in, Stage& stage, XiTextEditorImp& editor) {
    XiEditBufferImp& buffer = *editor.GetBuffer();
    const int32_t length = buffer.GetLength();
    const uint8_t op = in.Byte() % 20;
    if (Verbose())
        std::fprintf(stderr, "op %d at caret %d, selection %d-%d, length %d\n", op,
                     editor.View().caret_offset, editor.View().sel_start, editor.View().sel_end, length);
    switch (op) {
    case 0:
    case 1:
    case 2: // typing
        Press(editor, 32 + in.Byte() % 95, in.Byte() & 2);
        break;
    case 3: { // an editing or movement key
        const uint8_t k = in.Byte();
        Press(editor, kKeys[k % std::size(kKeys)], in.Byte());
        break;
    }
    case 4:
        editor.OnMenuCommand(kXiTagUndo);
        return true;
    case 5:
        editor.OnMenuCommand(kXiTagRedo);
        return true;
    case 6:
        editor.OnMenuCommand(in.Byte() & 1 ? kXiTagCut : kXiTagCopy);
        break;
    case 7: { // a paste of a text of the input's
        const std::string text = in.Text(64);
        if (length + static_cast<int32_t>(text.size()) > kMaxText)
            break;
        (void)XinClipboardPut(0, static_cast<int32_t>(text.size()), text.c_str());
        editor.OnMenuCommand(kXiTagPaste);
        break;
    }
    case 8: { // Replace All, often with an empty replacement
        const std::string find = in.Text(4);
        const std::string replacement = in.Byte() & 1 ? in.Text(6) : std::string();
        const uint8_t flags = in.Byte();
        if (length + static_cast<int64_t>(length) * static_cast<int64_t>(replacement.size()) > kMaxText)
            break;
        (void)editor.ReplaceAll(XiString(find.c_str()), XiString(replacement.c_str()), flags & 1, flags & 2);
        break;
    }
    case 9: { // Find Next
        const std::string find = in.Text(4);
        const uint8_t flags = in.Byte();
        (void)editor.FindNext(XiString(find.c_str()), flags & 1, flags & 2, flags & 4);
        break;
    }
    case 10: // a line jump, past the last line too
        editor.GoToLine(in.Word() % 400);
        break;
    case 11:
        editor.SetCaret(in.Position(length));
        break;
    case 12: { // a selection made by the program
        int32_t a = in.Position(length), b = in.Position(length);
        if (a > b)
            std::swap(a, b);
        editor.SetCaret(b);
        editor.View().ExtendSelection(stage.Window(), a, b, -1);
        break;
    }
    case 13: { // a press, a drag and a release
        const uint8_t flags = in.Byte();
        XiMouseEvent down(PointFrom(in, editor), flags & 1, flags & 2, static_cast<int16_t>((flags >> 2) % 3),
                          0);
        (void)editor.OnMouseDown(down);
        for (int moves = in.Byte() % 4; moves > 0; --moves) {
            XiMouseEvent move(PointFrom(in, editor), false, flags & 16, 0, 0);
            (void)editor.OnMouseMove(move);
        }
        XiMouseEvent up(PointFrom(in, editor), false, false, 0, 0);
        (void)editor.OnMouseUp(up);
        if (flags & 32) {
            XiMouseEvent twice(up.point, false, false, 0, 0);
            (void)editor.OnMouseDoubleClick(twice);
        }
        break;
    }
    case 14: { // the wheel
        XiMouseEvent wheel(PointFrom(in, editor), false, false, 2,
                           static_cast<int16_t>(in.Byte() & 1 ? 120 : -120));
        (void)editor.OnMouseWheel(wheel);
        break;
    }
    case 15: { // a scroll bar
        const uint8_t which = in.Byte();
        const XiTextEditorImp::Bar bar =
            which & 1 ? XiTextEditorImp::Bar::kHorizontal : XiTextEditorImp::Bar::kVertical;
        (void)editor.OnScrollBar(XiScrollBarEvent{editor.ScrollBars().BarId(bar), 1 + (which >> 1) % 6, in.Word() % 2000});
        break;
    }
    case 16:
        editor.SetFirstVisibleLine(in.Word() % 300);
        break;
    case 17: { // a word picked, or a text put in place of the selection
        const uint8_t how = in.Byte();
        if (how & 1) {
            (void)editor.PickWordAtCaret(how & 2);
        } else {
            const std::string text = in.Text(16);
            if (length + static_cast<int32_t>(text.size()) <= kMaxText)
                (void)editor.InsertText(XiString(text.c_str()));
        }
        break;
    }
    case 18:
        editor.SetReadOnly(!editor.IsReadOnly());
        break;
    default: { // the control resized, or the buffer compacted
        const uint8_t how = in.Byte();
        if (how & 1) {
            buffer.Compact();
        } else {
            XiRect r;
            r.Set(0, 0, 10 + in.Byte() * 2, 10 + in.Byte() * 4);
            editor.SetRect(r, true);
        }
        break;
    }
    }
    return false;
}

} // namespace

int FuzzTextEditor(const uint8_t* data, size_t size) {
    StartFuzzMainFrame();
    Stage& stage = TheStage();
    XiTextEditorImp& editor = stage.Editor();
    Reader in(data, size);
    XiEditSeedRandomLevel(in.Word());
    const int32_t lines = 1 + in.Byte() % 30;
    const int32_t width = in.Byte();
    const std::string start = in.Text(255);

    // The editor as a new window would show it.
    editor.NewBuffer();
    editor.SetReadOnly(false);
    if (editor.IsOverwrite())
        Press(editor, kXiKeyInsert, 0);
    // The editor is the one of the input before: its pane starts at the
    // top and the left edge again, and its line table is laid out for that
    // top before the text comes (the table left would be the one of the
    // last input's scroll position, and the caret placed from it).
    editor.SetFirstVisibleLine(0);
    Place(editor, lines, width);
    (void)editor.OnScrollBar(
        XiScrollBarEvent{editor.ScrollBars().BarId(XiTextEditorImp::Bar::kHorizontal), 5, 0});
    editor.RebuildLineStarts();
    editor.AppendText(XiString(start.c_str()));
    editor.SetCaret(0);

    // The text of each undo position, as it was when that step was made.
    std::vector<std::string> states{start};
    for (size_t step = 0; step < kMaxSteps && !in.AtEnd(); ++step) {
        const int32_t wasAt = editor.GetBuffer()->GetUndoPos();
        const int32_t wasCount = editor.GetBuffer()->GetUndoCount();
        const bool stepped = Step(in, stage, editor);
        XiEditBufferImp& buffer = *editor.GetBuffer();
        const std::string text = TextOf(buffer);
        const int32_t at = buffer.GetUndoPos();
        const int32_t count = buffer.GetUndoCount();
        if (!stepped && at == wasAt + 1 && count == at) {
            // A new step; the steps that could have been redone are gone.
            states.resize(static_cast<size_t>(at));
            states.push_back(text);
        } else if (stepped ? count != wasCount : at != wasAt || count != wasCount) {
            Fail(step, "the undo list changed in a way no step makes");
        } else if (text != states[static_cast<size_t>(at)]) {
            Fail(step, "the text of an undo position changed",
                 "\"" + text + "\" \"" + states[static_cast<size_t>(at)] + "\"");
        }
        CheckPieces(buffer, step);
        CheckView(editor, text, step);
    }
    // Let a drag that is still trapping the mouse go.
    XiMouseEvent up(XiPoint{}, false, false, 0, 0);
    (void)editor.OnMouseUp(up);
    return 0;
}
