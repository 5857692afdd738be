#pragma once

// The fixtures that the text editor's test files share: an editor laid out
// in the offscreen interface, keys and presses sent to it, the editor read
// from a window definition, and plain scans of a text to check it against.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/res_text_editor.h"
#include "editors/text_editor.h"
#include "project/edit/res_edit_buffer.h"
#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/draw_context.h"
#include "xi/lib/edit_menu.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {

// The buffer as the view state's text, read the way the editor reads it.
class BufferText : public XiTextSource {
public:
    explicit BufferText(XiEditBufferImp* buffer) : buffer_(buffer) {}
    char CharAt(int32_t offset) const override { return buffer_->GetChar(offset); }
    int32_t Length() const override { return buffer_->GetLength(); }

private:
    XiEditBufferImp* buffer_;
};

class TextEditorTest : public ControlsTest {
protected:
    // Where a case of a table made an editor before: its editor goes now, its
    // window with the fixture, and a fresh interface takes the next one.
    void DropEditorOfCaseBefore() {
        if (editor.IsEmpty())
            return;
        editor.Reset();
        if (itf->GetCObject())
            made.push_back(itf->GetCObject());
        window.Reset();
        itf = XiMake<XiInterfaceImp>(ItfDef());
    }
    // An editor over text whose pane shows `lines` whole lines, created in
    // the offscreen interface and laid out from the first line.
    void Make(const std::string& text, int32_t lines = 20, int32_t firstLine = 0) {
        DropEditorOfCaseBefore();
        editor = XiMake<XiTextEditorImp>(100, XiRect{});
        XiRect rect;
        rect.Set(0, 0, 800, 1000); // top, left, bottom, right
        editor->SetPixelRect(rect);
        CreateWith({editor});
        XiFontHandle mono; // family 0: fixed pitch, every column one width
        editor->SetFont(XiFontGet(mono, 0, 10, false, false, false));
        editor->RebuildLineStarts(); // measures the font in the window
        h = editor->View().line_height;
        w = editor->View().char_width;
        ASSERT_GT(h, 0);
        ASSERT_GT(w, 0);
        // The control's height gives the pane its whole lines; a paint
        // takes the text area from the control again.
        XiRect sized = rect;
        sized.bottom = editor->View().margin_top + 1 + lines * h + 1;
        sized.right = 1100 * w; // all 1024 columns fit: no horizontal bar takes lines away
        editor->SetPixelRect(sized);
        XiRect pane;
        editor->GetTextRect(pane);
        editor->SetTextRect(pane);
        editor->AppendText(XiString(text.c_str()));
        editor->SetFirstVisibleLine(firstLine);
        editor->RebuildLineStarts();
    }
    void TearDown() override {
        editor.Reset();
        ControlsTest::TearDown();
    }
    std::string Status() const { return itf->GetWindowHandle()->status_text; }
    std::string Text() const {
        XiEditBufferImp* b = editor->GetBuffer();
        char* range = b->GetRange(0, b->GetLength());
        std::string out(range);
        delete[] range;
        return out;
    }
    std::string Table() const {
        std::string out;
        for (int32_t i = 0; i < editor->View().count; ++i)
            out += (i ? " " : "") + std::to_string(editor->View().lines[i]);
        return out;
    }
    void Key(int32_t key, bool shift = false, bool control = false) {
        XiKeyEvent event;
        event.key = key;
        event.shift = shift;
        event.control = control;
        EXPECT_FALSE(editor->OnChar(XiHandle<XiControlImp>(editor.Get()), event));
    }
    int32_t Caret() const { return editor->View().caret_offset; }
    std::string Selection() const {
        return std::to_string(editor->View().sel_start) + "-" + std::to_string(editor->View().sel_end);
    }
    XiHandle<XiTextEditorImp> editor;
    int32_t h = 0, w = 0;
};

// The offset of line k found by a plain scan of the text.
inline int32_t ScanLine(const std::string& text, int32_t k) {
    int32_t offset = 0;
    for (int32_t line = 0; line < k && offset < static_cast<int32_t>(text.size()); ++offset)
        line += text[offset] == '\n' ? 1 : 0;
    return offset;
}

// The line table a pane of `lines` lines from line `first` holds, from a
// plain scan of the text: the starts of its lines and of the one below it,
// closed by the end of the text (one past it without a final line feed).
inline std::string ScanTable(const std::string& text, int32_t first, int32_t lines) {
    std::vector<int32_t> starts{0};
    for (int32_t i = 0; i < static_cast<int32_t>(text.size()); ++i)
        if (text[i] == '\n')
            starts.push_back(i + 1);
    std::vector<int32_t> table;
    for (int32_t k = first; k < static_cast<int32_t>(starts.size()) && k <= first + lines; ++k)
        table.push_back(starts[k]);
    if (first + lines >= static_cast<int32_t>(starts.size())) {
        const int32_t end = static_cast<int32_t>(text.size()) + (text.empty() || text.back() != '\n' ? 1 : 0);
        if (table.empty() || table.back() != end)
            table.push_back(end);
    }
    std::string out;
    for (size_t i = 0; i < table.size(); ++i)
        out += (i ? " " : "") + std::to_string(table[i]);
    return out;
}

// The status text of a caret at offset, from a plain scan of the text.
inline std::string ScanStatus(const std::string& text, int32_t offset) {
    int32_t line = 0, start = 0;
    for (int32_t i = 0; i < offset; ++i)
        if (text[i] == '\n')
            ++line, start = i + 1;
    return "Line " + std::to_string(line + 1) + ", Col " + std::to_string(offset - start);
}

struct Press {
    int32_t key;
    bool shift = false, control = false, alt = false;
};

class TextEditingTest : public TextEditorTest {
protected:
    // An editor over text; a script buffer gives the indentation of script
    // source, the plain buffer none.
    void MakeEditing(const std::string& text, bool script) {
        Make("");
        if (script)
            editor->SetBuffer(XiMake<XiResEditBufferImp>(nullptr, nullptr));
        editor->AppendText(XiString(text.c_str()));
        editor->RebuildLineStarts();
    }
    void Send(const Press& p) {
        XiKeyEvent event;
        event.key = p.key;
        event.shift = p.shift;
        event.control = p.control;
        event.alt = p.alt;
        EXPECT_FALSE(editor->OnChar(XiHandle<XiControlImp>(editor.Get()), event));
    }
    int32_t UndoPos() const { return editor->GetBuffer()->GetUndoPos(); }
    // A window point just inside the left edge of a cell of the pane: the
    // caret place before that cell.
    XiPoint Cell(int32_t column, int32_t line) const {
        XiPoint p;
        p.Set(editor->View().rect.left + column * w + 1, editor->View().rect.top + line * h + h / 2);
        return p;
    }
    std::string Clipboard() const {
        int32_t size = 0;
        char* block = static_cast<char*>(XinClipboardGet(0, &size, nullptr, 0));
        std::string out = block ? std::string(block, static_cast<size_t>(size)) : std::string("<none>");
        if (block)
            XinMemoryFree(block);
        return out;
    }
};

class ResTextEditorTest : public TextEditingTest {
protected:
    static XiHandle<XiResCompositePropertyImp> EditorSchema() {
        auto root = Group("Root", 1);
        AddSimple(root, {{"Id", 1050, kXiKindInteger},
                         {"Top", 1513, kXiKindInteger},
                         {"BackColor", 1526, kXiKindLong},
                         {"Columns", 1555, kXiKindInteger},
                         {"Lines", 1556, kXiKindInteger}});
        auto font = Group("EditorFont", 1557);
        Add(font, Simple("Size", 1518, kXiKindInteger));
        Add(root, font);
        AddSimple(root, {{"FrameColor", 1685, kXiKindLong},
                         {"MarginTop", 1686, kXiKindInteger},
                         {"MarginLeft", 1687, kXiKindInteger},
                         {"MarginBottom", 1688, kXiKindInteger},
                         {"MarginRight", 1689, kXiKindInteger},
                         {"FollowHeight", 1690, kXiKindBoolean},
                         {"FollowWidth", 1691, kXiKindBoolean},
                         {"Junk", 1999, kXiKindInteger}});
        return root;
    }
    XiHandle<XiResTextEditorImp> FromDefinition(const std::string& text) {
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource node = Reader(text, EditorSchema());
        return XiMake<XiResTextEditorImp>(*node);
    }
};

} // namespace xi_test
