#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/xi/controls/tree/tree_fixture.h"
#include "xi/classes/interface_events.h"
#include "xi/controls/tree/node_field.h"
#include "xi/lib/focus.h"
#include "xi/lib/interface.h"
#include "xi/text/text_editor.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {
namespace {

// A node that records the committed texts of its fields.
class RecordingNode : public XiHierNodeImp {
public:
    explicit RecordingNode(const XiHierControlHandle& control) : XiHierNodeImp(control, false) {}
    void OnElementTextChanged(const XiString& text, const XiHandle<XiNodeElementImp>&) override {
        changes.emplace_back(text.c_str());
    }
    std::vector<std::string> changes;
};

class TreeFieldTest : public TreeTest {
protected:
    XiHandle<XiNodeFieldElementImp> AddField(bool multiLine, const char* text) {
        Create();
        node = XiMake<RecordingNode>(tree);
        field = XiMake<XiNodeFieldElementImp>(100, XiFontHandle(), multiLine);
        field->SetText(XiString(text));
        node->AddElement(field);
        tree->GetRoot()->AddChild(node);
        tree->RecalcLayout();
        return field;
    }
    bool Edit() { return tree->SetFocusElement(node, field); }

    XiHandle<RecordingNode> node;
    XiHandle<XiNodeFieldElementImp> field;
};

TEST_F(TreeFieldTest, AOneLineFieldIsOneLineHighInsideItsFrame) {
    AddField(false, "Name");
    EXPECT_EQ(field->GetHeight(), LineHeight() + 4);
    EXPECT_EQ(field->GetWidth(), 100);
    EXPECT_EQ(field->GetTextWidth(), 96);
    EXPECT_EQ(field->GetLines(), 1);
    ASSERT_NE(field->GetEditor(), nullptr);
    EXPECT_FALSE(field->IsEditing());
    // The row grows with the field: 4 + its height.
    EXPECT_EQ(node->GetRect().bottom - node->GetRect().top, std::max(14, LineHeight() + 8));
}

TEST_F(TreeFieldTest, AMultiLineFieldGrowsToFiveLinesAndShrinksWhenCommitted) {
    std::string text;
    for (int i = 0; i < 7; ++i)
        text += "wrapped words here ";
    AddField(true, text.c_str());
    EXPECT_EQ(field->GetLines(), XiNodeFieldElementImp::kMaxLines);
    EXPECT_EQ(field->GetHeight(), 5 * LineHeight() + 4);
    ASSERT_NE(field->GetEditor(), nullptr);
    EXPECT_GE(field->GetEditor()->line_count, 7);
    EXPECT_EQ(field->GetEditor()->has_scroll_bar, 1);

    ASSERT_TRUE(Edit());
    EXPECT_TRUE(field->IsEditing());
    xi_text_set_text_width(field->GetEditor(), "short", -1, 0);
    ASSERT_TRUE(tree->SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()));
    EXPECT_EQ(field->GetLines(), 1);
    EXPECT_EQ(field->GetHeight(), LineHeight() + 4);
    EXPECT_STREQ(field->GetCommittedText().c_str(), "short");
    EXPECT_EQ(node->changes, std::vector<std::string>{"short"});
    EXPECT_FALSE(tree->IsLayoutDirty()); // laid out again at once
    EXPECT_EQ(node->GetRect().bottom - node->GetRect().top, std::max(14, LineHeight() + 8));
}

TEST_F(TreeFieldTest, OnlyAChangedTextIsReportedWhenTheEditEnds) {
    AddField(false, "same");
    ASSERT_TRUE(Edit());
    EXPECT_TRUE(field->HasSelection()); // the whole text, ready to be typed over
    ASSERT_TRUE(tree->SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()));
    EXPECT_TRUE(node->changes.empty());
    EXPECT_FALSE(field->IsEditing());
}

// A field's edit that is not being edited follows its row when the rows
// above change: laying the tree out places it again, before any paint.
TEST_F(TreeFieldTest, AnIdleFieldsEditFollowsItsRowWhenTheRowsAboveChange) {
    Create();
    XiFontHandle font;
    XiFontGetDefault(font);
    std::vector<XiHandle<XiHierNodeImp>> above;
    for (const char* text : {"First", "Second"}) {
        above.push_back(XiMake<XiHierNodeImp>(tree, false));
        above.back()->AddElement(XiMake<XiNodeTextElementImp>(above.back(), XiString(text), font));
        tree->GetRoot()->AddChild(above.back());
    }
    node = XiMake<RecordingNode>(tree);
    field = XiMake<XiNodeFieldElementImp>(100, XiFontHandle(), false);
    field->SetText(XiString("Name"));
    node->AddElement(XiMake<XiNodeTextElementImp>(node, XiString("Label"), font));
    node->AddElement(field);
    tree->GetRoot()->AddChild(node);
    tree->RecalcLayout();
    ASSERT_NE(field->GetEditor(), nullptr);
    ASSERT_FALSE(field->IsEditing());
    const XiRect before = field->GetEditor()->rect;
    const int32_t rowTop = node->GetRect().top;
    ASSERT_GT(rowTop, 0);
    for (const XiHandle<XiHierNodeImp>& row : above) {
        SCOPED_TRACE(row->GetRect().top);
        row->SetHidden(true);
        tree->RecalcLayout();
        const XiRect after = field->GetEditor()->rect;
        EXPECT_EQ(before.top - after.top, rowTop - node->GetRect().top);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        EXPECT_EQ(after.left, before.left) << "right of the label, as before";
    }
    EXPECT_EQ(node->GetRect().top, 0);
}

TEST_F(TreeFieldTest, KeysTheTreeKeeps) {
    AddField(false, "");
    ASSERT_TRUE(Edit());
    struct Case {
        int32_t key;
        bool control;
        bool goesOn;
    } cases[] = {
        {13, false, true}, {305, false, true}, {306, false, true}, {'x', true, true}, {'x', false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        XiKeyEvent key;
        key.key = c.key;
        key.control = c.control;
        EXPECT_EQ(field->OnChar(key), c.goesOn);
    }
    EXPECT_STREQ(field->GetEditor()->text, "x"); // the one key the editor used
}

TEST_F(TreeFieldTest, TheFocusMovesIntoAFieldOnAClickAndOnKeys) {
    AddField(false, "abc");
    const XiRect box = node->ElementBox(0, node->GetRect());
    XiMouseEvent down = Mouse(box.top + 2, box.left + 5);
    node->OnMouseDown(tree, down);
    EXPECT_EQ(tree->EditFocus().GetElement().Get(), field.Get());
    node->OnMouseUp(tree, down);
    EXPECT_TRUE(field->IsEditing());
    XiMouseEvent move = Mouse(box.top + 2, box.left + 8);
    EXPECT_FALSE(field->OnMouseMove(tree, node, true, move)); // no button held
}

std::string ClipboardText() {
    int32_t size = 0;
    void* block = XinClipboardGet(0, &size, nullptr, 0);
    if (!block)
        return {};
    std::string text(static_cast<const char*>(block), static_cast<size_t>(size));
    XinMemoryFree(block);
    return text.substr(0, text.find('\0'));
}

// Copy and cut take the selection; with none they leave the clipboard and
// the text alone.
TEST_F(TreeFieldTest, CutAndCopyTakeTheSelection) {
    AddField(false, "Hello");
    ASSERT_TRUE(Edit()); // the whole text is selected
    field->OnCommand(tree, 32028);
    EXPECT_EQ(ClipboardText(), "Hello");
    EXPECT_STREQ(field->GetEditor()->text, "Hello");

    XinClipboardPut(0, 1, "z");
    xi_text_select(field->GetEditor(), 2, 2);
    field->OnCommand(tree, 32028);
    field->OnCommand(tree, 32027);
    EXPECT_EQ(ClipboardText(), "z");
    EXPECT_STREQ(field->GetEditor()->text, "Hello");

    xi_text_select(field->GetEditor(), 1, 3);
    field->OnCommand(tree, 32027);
    EXPECT_EQ(ClipboardText(), "el");
    EXPECT_STREQ(field->GetEditor()->text, "Hlo");
}

// The edit menu's Paste (and Ctrl+V, which the frame turns into it) reaches
// the field edited in place while the tree has the window's focus: each byte
// goes in as its own character, one above 127 as the code page's.
TEST_F(TreeFieldTest, PasteFromTheEditMenuReachesTheFieldEditedInPlace) {
    struct Case {
        const char* name;
        const char* clipboard;
        const char* start; // the field's text, all selected when the edit starts
        const char* after;
    } cases[] = {
        {"plain", "abc", "", "abc"},
        {"replaces the selection", "xy", "old", "xy"},
        {"a code page byte", "caf\xe9", "", "caf\xe9"},
    };
    // The rows of an editor's tree are not selected, so keys reach the field.
    class EditorTree : public XiHierControlImp {
    public:
        using XiHierControlImp::XiHierControlImp;
        bool CanSelectNode(const XiHierNodeHandle&) override { return false; }
    };
    tree = XiMake<EditorTree>(7, XiRect{0, 0, 400, 400});
    itf = XiMake<XiInterfaceImp>(ItfDef(XiInterfaceEventHandler)); // events reach the classes
    AddField(false, "");
    // A window over the interface, as windows that open one are.
    window = XiMake<XiWindowImp>(itf);
    window->SetNative(itf->GetWindowHandle());
    itf->SetWindow(window.Get());
    tree->SetCurrentNode(node, true);
    ASSERT_TRUE(xi_focus_set(tree->GetCObject(), 0));
    XiHandle<XiControlImp> focus;
    itf->GetFocusControl(focus);
    ASSERT_EQ(focus.Get(), tree.Get());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(tree->SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()));
        field->SetText(XiString(k.start));
        ASSERT_TRUE(Edit());
        XinClipboardPut(0, static_cast<int32_t>(std::strlen(k.clipboard)), k.clipboard);
        XinEvent e = XinEventMake(XinEventMenuCommand);
        e.v.command.tag = 32029;
        xi_event(itf->GetWindowHandle(), &e);
        EXPECT_STREQ(field->GetEditor()->text, k.after);
        EXPECT_EQ(XiItfDataOf(itf->GetCObject())->pasting, 0);
    }
}

} // namespace
} // namespace xi_test
