// Painting, the editor's window events, and the editor read from a window
// definition.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window/test_answerer.h"
#include "project/edit/resource_info.h"
#include "project/edit/source_file.h"
#include "tests/editors/text_editor_fixture.h"
#include "tests/xi/list/window_pixels.h"
#include "xi/classes/res_registry.h"
#include "xi/lib/preferences.h"
#include "xin/dialogs.h"
#include "xin/window_record.h"

namespace xi_test {
namespace {

// Colours are judged by the share of black pixels in a cell: a plain glyph leaves less than half
// of it black, a selected one more than half. This avoids depending on the exact shape of the
// font's glyphs.
TEST_F(TextEditorTest, PaintDrawsTheSelectionWhiteOnBlackAtTheCellsOfTheViewState) {
    // The five lines start at offsets 0, 3, 6, 9 and 13. The table expected below has one more
    // entry, 20, which is one past the text's length of 19.
    Make("ab\ncd\n\tx\na\tx\nabcd\ty");
    editor->View().ExtendSelection(nullptr, 1, 4, -1); // "b", the line feed and "c"
    editor->OnPaint(XiRect{});
    EXPECT_EQ(Table(), "0 3 6 9 13 20");
    const XiTextViewState& v = editor->View();
    XinWindow* win = itf->GetWindowHandle();
    // The colours of one character cell, by line and column.
    auto cell = [&](int32_t line, int32_t column) {
        XiRect r;
        r.top = v.rect.top + line * v.line_height;
        r.left = v.rect.left + column * v.char_width;
        r.bottom = r.top + v.line_height;
        r.right = r.left + v.char_width;
        return xi_list_test::WindowPixels(win, r);
    };
    auto count = [](const std::vector<uint32_t>& px, uint32_t colour) {
        return std::count(px.begin(), px.end(), colour);
    };
    const auto a = cell(0, 0), b = cell(0, 1), feed = cell(0, 2), after = cell(0, 3);
    const auto c = cell(1, 0), d = cell(1, 1);
    // The cells on both sides of the selection are checked too, so a selection painted one
    // character too wide or too narrow shows up.
    EXPECT_EQ(count(a, 0x000000u) * 2 < static_cast<long>(a.size()), true) << "a: not selected";
    EXPECT_GT(count(b, 0x000000u) * 2, static_cast<long>(b.size())) << "b: on black";
    EXPECT_GT(count(b, 0xFFFFFFu), 0) << "b: white text";
    EXPECT_EQ(count(feed, 0x000000u), static_cast<long>(feed.size())) << "the line end: one black space";
    EXPECT_EQ(count(after, 0x000000u), 0) << "right of the line end";
    EXPECT_GT(count(c, 0x000000u) * 2, static_cast<long>(c.size())) << "c: on black";
    EXPECT_LT(count(d, 0x000000u) * 2, static_cast<long>(d.size())) << "d: after the selection";
    // A tab takes the pen to the next multiple of 4 columns and paints nothing.
    struct Tab {
        int32_t line, blank_from, drawn_at;
    } tabs[] = {{2, 0, 4}, {3, 1, 4}, {4, 4, 8}};
    for (const Tab& t : tabs) {
        SCOPED_TRACE("tab on line " + std::to_string(t.line));
        for (int32_t col = t.blank_from + 1; col < t.drawn_at; ++col)
            EXPECT_EQ(count(cell(t.line, col), 0x000000u), 0) << col;
        EXPECT_GT(count(cell(t.line, t.drawn_at), 0x000000u), 0) << "drawn at the tab stop";
    }
    // A tab width below 1 is taken as 1 rather than dividing by zero.
    xi_set_pref(kXiPrefTabWidth, 0);
    // The selection goes first, so that black pixels counted afterwards come from glyphs and not
    // from a selected background.
    editor->View().ClearSelection(nullptr);
    editor->OnPaint(XiRect{});
    // The preference can be put back before the check because the pixels are already painted;
    // cell() only reads them.
    XiPrefsReset();
    EXPECT_GT(count(cell(2, 1), 0x000000u), 0) << "x one column after the tab";
}

// The buffer's view closes the editor's window when asked (a resource
// taken out of the project asks it); an editor in no window ignores it.
TEST_F(TextEditingTest, TheBufferViewClosesTheEditorsWindow) {
    MakeEditing("ab", false);
    Send({'x'});
    itf->SetWindow(window.Get());
    // Typing x has changed the text, so the prompt is cleared before the window is asked to close.
    editor->GetBuffer()->ClearPromptOnClose();
    editor->GetBuffer()->GetEditor()->CloseWindow();
    EXPECT_TRUE(window->IsClosed());
    itf->SetWindow(nullptr);

    // This editor was never given a window. The call must return with the buffer still holding its
    // view.
    auto alone = XiMake<XiTextEditorImp>(7, XiRect{});
    alone->GetBuffer()->GetEditor()->CloseWindow();
    EXPECT_TRUE(alone->GetBuffer()->GetEditor().IsSet());
}

TEST_F(TextEditingTest, WindowEventsFollowTheSizeFocusAndLineCount) {
    std::string text;
    // Ten line feeds make eleven lines, the last one empty. With a line height of 13 the expected
    // 182 is 14 lines, three more than the text has.
    for (int i = 0; i < 10; ++i)
        text += "x\n";
    MakeEditing(text, false);
    editor->View().line_height = 13;
    editor->RecountLines();
    EXPECT_EQ(editor->ScrollBars().TotalHeight(), 182);
    EXPECT_EQ(editor->ScrollBars().WidthLimit(), 1024);
    // The fixture's line height is put back before the size events are tried.
    editor->View().line_height = h;

    XiRect before;
    editor->GetRect(before);
    // Both size events carry the same 300 by 200 and differ only in the minimised flag. The
    // minimised one comes first, while the old right edge is still in place, so an unchanged edge
    // proves that it was ignored.
    XiSizeEvent minimised{300, 200, true, false};
    editor->Fit().SetFollowWindow(false, true);
    editor->OnSize(minimised);
    XiRect r;
    editor->GetRect(r);
    EXPECT_EQ(r.right, before.right);
    XiSizeEvent sized{300, 200, false, false};
    editor->OnSize(sized);
    editor->GetRect(r);
    EXPECT_EQ(r.right, 300);

    editor->OnWindowFocus(true);
    EXPECT_TRUE(editor->View().caret_enabled);
    editor->OnWindowFocus(false);
    EXPECT_FALSE(editor->View().caret_enabled);
}

// Each definition is read into a new editor, and the whole state is compared, not just the
// property named. This shows that a property leaves the others at their defaults of 80 columns, 20
// lines and margins 4, 4, 0, 0.
TEST_F(ResTextEditorTest, DefinitionPropertiesSetTheEditorAndBadOnesAreReported) {
    struct Case {
        const char* text;
        int32_t columns, lines;
        int32_t margins[4]; // top, left, bottom, right
        bool followHeight, followWidth;
        int32_t id;
        size_t errors;
    } cases[] = {
        {"", 80, 20, {4, 4, 0, 0}, false, false, 0, 0},
        {"MarginTop(10) MarginBottom(-1)", 80, 20, {10, 4, 0, 0}, false, false, 0, 1},
        {"MarginLeft(7) MarginRight(3)", 80, 20, {4, 7, 0, 3}, false, false, 0, 0},
        {"FollowHeight(True) FollowWidth(False)", 80, 20, {4, 4, 0, 0}, true, false, 0, 0},
        {"Columns(40) Columns(60) Lines(5)", 60, 5, {4, 4, 0, 0}, false, false, 0, 0},
        {"Id(7) Junk(3)", 80, 20, {4, 4, 0, 0}, false, false, 7, 1},
    };
    // A bad property costs one error and nothing else: with MarginTop(10) MarginBottom(-1) the top
    // becomes 10 and the bottom keeps its 0. A repeated property is no error and the last one
    // wins, so Columns(40) Columns(60) gives 60. The error count starts afresh with each
    // definition.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto made = FromDefinition(c.text);
        ASSERT_TRUE(made.IsSet());
        const XiTextViewState& v = made->View();
        EXPECT_EQ(made->Fit().PreferredColumns(), c.columns);
        EXPECT_EQ(made->Fit().PreferredLines(), c.lines);
        EXPECT_EQ((std::vector<int32_t>{v.margin_top, v.margin_left, v.margin_bottom, v.margin_right}),
                  (std::vector<int32_t>(c.margins, c.margins + 4)));
        EXPECT_EQ(made->Fit().FollowHeight(), c.followHeight);
        EXPECT_EQ(made->Fit().FollowWidth(), c.followWidth);
        EXPECT_EQ(made->GetId(), c.id);
        EXPECT_EQ(static_cast<size_t>(errors->GetErrorCount()), c.errors);
    }
    // The wording is looked up by its string number rather than written out here, and only has to
    // occur somewhere within the reported message.
    auto margin = FromDefinition("MarginBottom(-1)");
    XiString expected;
    LookupString(expected, 729);
    ASSERT_EQ(errors->GetErrorCount(), 1);
    EXPECT_NE(std::string(errors->GetErrorAt(0)->GetMessage().c_str()).find(expected.c_str()),
              std::string::npos);
}

TEST_F(ResTextEditorTest, TheBackgroundFillsTheTextAreaAndTheFrameTakesItsColour) {
    // The numbers are decimal forms of red, green and blue bytes: 16776960 is 0xFFFF00 and
    // 16711680 is 0xFF0000, the values compared with the pixels below.
    auto made = FromDefinition("BackColor(16776960) FrameColor(16711680)"); // yellow, red
    XiRect rect;
    rect.Set(0, 0, 200, 300);
    made->SetPixelRect(rect);
    // The fixture's own editor is released before the window is created with the one under test.
    editor.Reset();
    CreateWith({made});
    made->OnPaint(XiRect{});
    XinWindow* win = itf->GetWindowHandle();
    XiRect inside;
    // A two by two block well inside the control, clear of its frame.
    inside.Set(100, 100, 102, 102);
    XiRect frame;
    // A strip one pixel deep on the control's outermost edge, where the frame is drawn.
    frame.Set(100, 0, 102, 1);
    for (uint32_t px : xi_list_test::WindowPixels(win, inside))
        EXPECT_EQ(px, 0xFFFF00u);
    for (uint32_t px : xi_list_test::WindowPixels(win, frame))
        EXPECT_EQ(px, 0xFF0000u);
}

class RecordingEditor : public XiResTextEditorImp {
public:
    bool SaveToFile() override {
        ++saves;
        return saveWorks;
    }
    void DiscardChanges() override { ++discards; }
    bool saveWorks = true;
    int saves = 0, discards = 0;
};

TEST_F(ResTextEditorTest, ClosingOverAChangedFileAsksToSave) {
    // The %d is deliberate test data. A title made by using the path as a format string would
    // alter it, and the search for the path in the title would fail.
    const std::string dir = testing::TempDir() + "/qn_edit_close%d";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/a.txt";
    { std::ofstream(path) << "ab\n"; }
    struct Case {
        const char* name;
        bool load, change;
        const char* answer; // the button's number
        bool saveWorks;
        bool closes;
        int questions, saves, discards;
    } cases[] = {
        {"unchanged file", true, false, "1", true, true, 0, 0, 0},
        {"no file path", false, true, "1", true, true, 0, 0, 0},
        {"save and close", true, true, "1", true, true, 1, 1, 0},
        {"a failing save warns and stays", true, true, "1", false, false, 2, 1, 0},
        {"discard and close", true, true, "2", true, true, 1, 0, 1},
        {"cancel stays", true, true, "3", true, false, 1, 0, 0},
    };
    // A question is expected only when the text has both a file path and a change. The failing
    // save counts two questions, the offer to save and then the warning, and the answerer gives
    // "1" to both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ed = XiMake<RecordingEditor>();
        ed->saveWorks = c.saveWorks;
        if (c.load) {
            ASSERT_TRUE(ed->LoadFromFile(path.c_str()));
        }
        if (c.change) {
            XiKeyEvent key;
            key.key = 'x';
            // Typing through OnChar changes the text the way a user would.
            ed->OnChar(XiHandle<XiControlImp>(ed.Get()), key);
        }
        std::vector<plat::TestQuestion> asked;
        XinDialogsInstall();
        plat::SetTestAnswerer([&](const plat::TestQuestion& q) {
            asked.push_back(q);
            return std::string(c.answer);
        });
        EXPECT_EQ(ed->CanClose(), c.closes);
        // The answerer holds references to asked and c, which end with this pass of the loop, so
        // it must be removed before then.
        plat::SetTestAnswerer(nullptr);
        EXPECT_EQ(static_cast<int>(asked.size()), c.questions);
        EXPECT_EQ(ed->saves, c.saves);
        EXPECT_EQ(ed->discards, c.discards);
        for (const plat::TestQuestion& q : asked)
            EXPECT_NE(q.title.find(path), std::string::npos) << "the path as it is: " << q.title;
        if (!asked.empty()) {
            XiString save, discard, cancel;
            LookupString(save, 777);
            LookupString(discard, 756);
            LookupString(cancel, 749);
            // The order matters because the answers are button numbers: 1 saves, 2 discards and 3
            // cancels. Only the first question is compared, as a second one is the warning.
            EXPECT_EQ(asked[0].items,
                      (std::vector<std::string>{save.c_str(), discard.c_str(), cancel.c_str()}));
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ResTextEditorTest, RegisteredUnderItsTypeCode) {
    // Starting from empty registries means that the object created below can only come from
    // RegisterResTextEditor.
    ClearResMakeInfoRegistries();
    RegisterResTextEditor();
    errors = XiMake<XiErrorGroupImp>(0);
    XiResource node = Reader("Id(5)", EditorSchema());
    XiHandle<XiImp> made;
    XiResObjectRegistry().Create(made, kXiTypeTextEditor, *node, XiHandleBase(),
                                 XiHandle<XiResInterfaceImp>());
    ASSERT_TRUE(made.IsSet());
    EXPECT_TRUE(made->IsKindOf(XiResTextEditorImp::StaticTypeId()));
    EXPECT_EQ(static_cast<XiResTextEditorImp&>(*made).GetId(), 5);
    // Cleared again so that the registration does not carry over into other tests.
    ClearResMakeInfoRegistries();
}

TEST_F(ResTextEditorTest, ShowDefinitionPutsTheCaretAtTheNodesTextAndScrollsItIntoThePane) {
    Make("", 5);
    auto root = Group("Root", -1);
    auto windowDef = Group("Window", 100);
    // The file holds ten Window blocks side by side, and each must become a child of its own.
    windowDef->SetRepeatable(true);
    Add(windowDef, Simple("Width", 102, kXiKindInteger));
    Add(root, windowDef);
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "Window {\n  Width( " + std::to_string(i) + " )\n}\n";
    const std::filesystem::path file = dir / "a.qnp";
    // Binary mode keeps each line feed a single byte, so offsets found in text also hold for the
    // file.
    std::ofstream(file, std::ios::binary) << text;
    auto files = XiMake<XiResFileListImp>(nullptr);
    auto info = XiMake<XiResResourceInfoImp>(XiString("Res"), XiResProperty(root), XiString(file.c_str()),
                                             files.Get());
    info->Load(files.Get(), false);
    XiHandle<XiResEditBufferImp> buffer = info->GetMainFile()->GetEditBuffer();
    ASSERT_TRUE(buffer.IsSet());
    ASSERT_EQ(info->GetNode()->GetChildCount(), 10);

    // An editor of the resource class in place of the fixture's, as high.
    XiRect rect;
    // The rectangle is read before the fixture's editor goes, so the new editor gets the same pane
    // of 5 lines.
    editor->GetRect(rect);
    editor.Reset();
    if (itf->GetCObject())
        made.push_back(itf->GetCObject());
    window.Reset();
    itf = XiMake<XiInterfaceImp>(ItfDef());
    auto shown = XiMake<XiResTextEditorImp>();
    shown->SetId(101);
    shown->SetPixelRect(rect);
    CreateWith({shown});
    XiFontHandle mono;
    shown->SetFont(XiFontGet(mono, 0, 10, false, false, false));
    shown->SetBuffer(XiHandle<XiEditBufferImp>(buffer.Get()));
    shown->RebuildLineStarts();

    // The eighth window starts on line 21, far below a pane of 5 lines.
    const XiResNodeImp* eighth = info->GetNode()->ChildAt(7);
    const int32_t offset = buffer->OffsetOfNode(eighth);
    ASSERT_GE(offset, 0);
    const int32_t start = static_cast<int32_t>(text.find("Window {\n  Width( 7"));
    // Each block is 24 characters long, so the eighth starts at 168 and the closing brace before
    // it is at 166. Any offset from 166 to 168 is accepted, which allows the node's text to
    // include the line break ahead of it.
    EXPECT_GE(offset, static_cast<int32_t>(text.find("}\n", start - 3)));
    EXPECT_LE(offset, start);
    shown->ShowDefinition(eighth);
    EXPECT_EQ(shown->View().caret_offset, offset);
    EXPECT_GT(shown->GetFirstVisibleLine(), 0);
    EXPECT_GE(shown->View().caret_line, 0);
    EXPECT_LT(shown->View().caret_line, 5);

    // A node inside the pane moves the caret and leaves the pane where it is.
    const int32_t first = shown->GetFirstVisibleLine();
    const XiResNodeImp* same = info->GetNode()->ChildAt(7);
    // The caret is moved away so that ShowDefinition has something to do, and the first visible
    // line is then set again in case moving the caret scrolled the pane.
    shown->SetCaret(0);
    shown->SetFirstVisibleLine(first);
    shown->RebuildLineStarts();
    shown->ShowDefinition(same);
    EXPECT_EQ(shown->View().caret_offset, offset);
    EXPECT_EQ(shown->GetFirstVisibleLine(), first);

    // A plain buffer has no definitions to show.
    shown->NewBuffer();
    shown->AppendText(XiString("Window {\n}\n"));
    // Offset 3 is a marker: if ShowDefinition acted on the node at all, the caret would leave it.
    shown->SetCaret(3);
    shown->ShowDefinition(eighth);
    EXPECT_EQ(shown->View().caret_offset, 3);
    // The editor lets go of its buffer and is released before the resource is detached from the
    // file list.
    shown->SetBuffer(XiHandle<XiEditBufferImp>());
    shown.Reset();
    info->Detach(files.Get());
}

} // namespace
} // namespace xi_test
