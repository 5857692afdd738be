// The editing keys of the text editor: deletion, line breaks with automatic
// indentation, tabs and block indent, typing with the closing-brace
// outdent, overwrite, saving and the bracket jump. Each key that changes the
// text is one change group of the buffer, and so one undo step.

#include <algorithm>

#include "editors/text_editor.h"
#include "project/edit/res_edit_buffer.h"
#include "xin/app.h"

namespace {

constexpr int32_t kTabWidth = 4;   // columns of a tab stop and of a block indent
constexpr bool kAutoIndent = true; // a new line takes the indentation the buffer proposes
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyLineFeed = 10;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyCtrlS = 19;
constexpr int32_t kKeyBracketJump = 29; // Ctrl+]
constexpr int32_t kKeyDelete = 127;

// One key's edits as one undo step, with the batch flag set meanwhile so
// that a script buffer reparses once, after the key.
class EditFrame {
public:
    explicit EditFrame(XiEditBufferImp* buffer) : buffer_(buffer) {
        buffer_->SetBatchFlag(true);
        buffer_->BeginGroup();
    }
    ~EditFrame() {
        buffer_->EndGroup();
        buffer_->SetBatchFlag(false);
    }
    EditFrame(const EditFrame&) = delete;
    EditFrame& operator=(const EditFrame&) = delete;

private:
    XiEditBufferImp* buffer_;
};

bool IsPrintable(int32_t key) {
    return key >= 32 && key <= 126;
}

// Ctrl+S, as the letter with the control flag or as the control code the
// native layer makes of it; with Shift or Alt the letter is typed instead.
bool IsSaveKey(const XiKeyEvent& event) {
    const int32_t k = event.key;
    return (k == 's' || k == 'S' || k == kKeyCtrlS) && event.control && !event.shift && !event.alt;
}

} // namespace

bool XiTextEditorImp::IsTextChangingKey(const XiKeyEvent& event) {
    const int32_t k = event.key;
    if (k == kKeyBackspace || k == kKeyTab || k == kKeyLineFeed || k == kKeyReturn || k == kKeyDelete ||
        k == kXiKeyShiftTab)
        return true;
    return IsPrintable(k) || IsSaveKey(event);
}

void XiTextEditorImp::OnEditingKey(const XiKeyEvent& event) {
    const int32_t k = event.key;
    // A read-only text refuses every change, Ctrl+S included: saving it
    // would write a file the user was not meant to change from here.
    if (readOnly_ && IsTextChangingKey(event)) {
        XinBeep();
        return;
    }
    switch (k) {
    case kKeyBackspace:
        Backspace();
        return;
    case kKeyDelete:
        DeleteForward();
        return;
    case kKeyLineFeed:
    case kKeyReturn:
        BreakLine();
        return;
    case kKeyTab:
    case kXiKeyShiftTab:
        // Shift+Tab arrives as its own code without the shift flag: it
        // outdents just as a tab with the shift flag does.
        Tab(event.shift || k == kXiKeyShiftTab);
        return;
    default:
        break;
    }
    if (IsSaveKey(event)) {
        Flush();
        (void)SaveToFile(); // Ctrl+S does not report a failed save
        return;
    }
    if (!IsPrintable(k)) {
        if (k == kKeyBracketJump && event.control) {
            Flush();
            JumpToMatchingBracket();
        }
        return;
    }
    Type(static_cast<char>(k));
}

void XiTextEditorImp::Backspace() {
    if (view_.sel_start == -1 && view_.caret_offset <= 0) {
        XinBeep(); // nothing before the caret: as Delete at the end
        return;
    }
    const int32_t oldLine = view_.caret_line;
    bool joined = false;
    {
        EditFrame frame(buffer_.Get());
        if (DeleteSelection()) {
            RebuildLineStarts();
            ShowCaret();
            return;
        }
        StepCaret(false);
        joined = At(view_.caret_offset) == '\n';
        if (joined)
            scrollBars_.totalHeight_ -= view_.line_height;
        buffer_->Delete(view_.caret_offset, 1, true);
    }
    RebuildLineStarts();
    KeepCaretColumnVisible();
    view_.InvalidateLines(Window(), view_.caret_line, joined ? -1 : oldLine);
    ShowCaret();
}

void XiTextEditorImp::DeleteForward() {
    if (view_.sel_start == -1 && view_.caret_offset >= Length()) {
        XinBeep();
        return;
    }
    bool joined = false;
    {
        EditFrame frame(buffer_.Get());
        if (DeleteSelection()) {
            RebuildLineStarts();
            ShowCaret();
            return;
        }
        joined = At(view_.caret_offset) == '\n';
        if (joined)
            scrollBars_.totalHeight_ -= view_.line_height;
        buffer_->Delete(view_.caret_offset, 1, true);
    }
    RebuildLineStarts();
    view_.InvalidateLines(Window(), view_.caret_line, joined ? -1 : view_.caret_line);
    ShowCaret();
}

void XiTextEditorImp::BreakLine() {
    XiString s("\n");
    {
        EditFrame frame(buffer_.Get());
        (void)DeleteSelection();
        scrollBars_.totalHeight_ += view_.line_height;
        if (kAutoIndent) {
            XiString indent;
            buffer_->GetAutoIndent(indent, view_.caret_offset);
            s += indent;
        }
        buffer_->InsertText(s, view_.caret_offset, false);
    }
    const int32_t n = s.GetLength();
    RebuildLineStarts();
    PutCaret(view_.caret_offset + n, view_.caret_line + 1, n - 1, n - 1);
    KeepCaretColumnVisible();
    view_.InvalidateLines(Window(), view_.caret_line - 1, -1);
    ShowCaret();
}

void XiTextEditorImp::Tab(bool outdent) {
    const int32_t s = view_.sel_start, e = view_.sel_end;
    bool block = false;
    for (int32_t p = s; s != -1 && p < e && !block; ++p)
        block = At(p) == '\n';
    if (block) {
        IndentBlock(outdent);
        return;
    }
    if (outdent)
        return; // an outdent needs lines to work on
    const int32_t n = kTabWidth - view_.caret_col % kTabWidth;
    {
        EditFrame frame(buffer_.Get());
        (void)DeleteSelection();
        buffer_->InsertText(XiString(std::string(static_cast<size_t>(n), ' ').c_str()), view_.caret_offset,
                            false);
    }
    RebuildLineStarts();
    PutCaret(view_.caret_offset + n, view_.caret_line, view_.caret_col + n, view_.caret_col + n);
    view_.InvalidateLines(Window(), view_.caret_line, view_.caret_line);
    ShowCaret();
}

void XiTextEditorImp::IndentBlock(bool outdent) {
    const int32_t length = Length();
    int32_t first = view_.sel_start;
    while (first > 0 && At(first - 1) != '\n')
        --first;
    // A selection that ends just after a line feed leaves the next line out.
    int32_t last = view_.sel_end - 1;
    while (last < length && At(last) != '\n')
        ++last;
    {
        EditFrame frame(buffer_.Get());
        const XiString spaces(std::string(kTabWidth, ' ').c_str());
        int32_t p = first;
        while (p < last) {
            if (outdent) {
                int32_t n = 0;
                // The block's last line may end with the text, without a line feed.
                while (n < kTabWidth && p + n < last && At(p + n) == ' ')
                    ++n;
                if (n < kTabWidth && p + n < last && At(p + n) == '\t')
                    ++n;
                if (n > 0) {
                    buffer_->Delete(p, n, true);
                    last -= n;
                }
            } else {
                buffer_->InsertText(spaces, p, false);
                last += kTabWidth;
            }
            while (p < last && At(p) != '\n')
                ++p;
            ++p;
        }
    }
    const int32_t end = std::min(last + 1, Length());
    RebuildLineStarts();
    // The caret goes to the end of the changed block, where the selection ends.
    view_.ClearSelection(Window());
    view_.SetCaretOffset(Source(buffer_.Get()), end, Window(), firstLine_);
    view_.ExtendSelection(Window(), first, end, -1);
    KeepCaretColumnVisible();
    view_.InvalidateLines(Window(), view_.LineIndexOf(first), view_.LineIndexOf(last));
    ShowCaret();
}

void XiTextEditorImp::Type(char k) {
    int32_t d = 1;
    bool feedOverwritten = false;
    {
        EditFrame frame(buffer_.Get());
        if (overwrite_) {
            if (!DeleteSelection() && view_.caret_offset < Length()) {
                feedOverwritten = At(view_.caret_offset) == '\n';
                buffer_->Delete(view_.caret_offset, 1, true);
            }
            buffer_->InsertChar(k, view_.caret_offset);
        } else {
            (void)DeleteSelection();
            buffer_->InsertChar(k, view_.caret_offset);
            if (k == '}' && kAutoIndent)
                d += OutdentClosingBrace();
        }
    }
    RebuildLineStarts();
    PutCaret(view_.caret_offset + d, view_.caret_line, view_.caret_col + d, view_.caret_col + d);
    if (feedOverwritten) {
        InvalidateWhole();
    } else {
        view_.InvalidateLines(Window(), view_.caret_line, view_.caret_line);
    }
    ShowCaret();
}

int32_t XiTextEditorImp::OutdentClosingBrace() {
    const int32_t c = view_.caret_offset;
    int32_t q = c - 1;
    while (q >= 0 && At(q) == ' ')
        --q;
    if (q < 0 || At(q) != '\n')
        return 0; // not the first non-blank of its line, or the first line
    const int32_t h = c - q - 1;
    // The indentation a line break at the end of the line above would
    // give, one step less: the brace closes that line's block. Asking at
    // the line feed itself takes in an opening brace that ends the line.
    XiString t;
    buffer_->GetAutoIndent(t, q);
    const int32_t w = std::max(t.GetLength() - kXiIndentWidth, 0);
    if (h < w) {
        buffer_->InsertText(XiString(std::string(t.c_str(), static_cast<size_t>(w - h)).c_str()), c, false);
        return w - h;
    }
    if (h > w) {
        buffer_->Delete(q + 1 + w, h - w, true);
        return -(h - w);
    }
    return 0;
}

void XiTextEditorImp::JumpToMatchingBracket() {
    static constexpr char kOpen[] = "([{";
    static constexpr char kClose[] = ")]}";
    const int32_t length = Length();
    const int32_t c = view_.caret_offset;
    for (int32_t at : {c, c - 1}) {
        if (at < 0 || at >= length)
            continue;
        const char b = At(at);
        const char* open = std::find(kOpen, kOpen + 3, b);
        const char* close = std::find(kClose, kClose + 3, b);
        if (open == kOpen + 3 && close == kClose + 3)
            continue;
        const bool forward = open != kOpen + 3;
        const char partner = forward ? kClose[open - kOpen] : kOpen[close - kClose];
        int32_t depth = 1;
        for (int32_t p = forward ? at + 1 : at - 1; forward ? p < length : p >= 0; p += forward ? 1 : -1) {
            const char x = At(p);
            depth += x == b ? 1 : x == partner ? -1 : 0;
            if (depth == 0) {
                SetCaret(p);
                return;
            }
        }
        return; // only the first bracket found decides
    }
}
