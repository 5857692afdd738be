#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/tree/tree_fixture.h"
#include "xi/controls/tree/node_field.h"
#include "xi/text/text_editor.h"
#include "xin/app.h"
#include "xin/scroll_clipboard.h"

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
    static int32_t LineHeight() {
        XiFontHandle font;
        XiFontGetDefault(font);
        int32_t leading = 0, ascent = 0, descent = 0;
        font->GetMetrics(&leading, &ascent, &descent);
        return leading + ascent + descent;
    }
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
    EXPECT_EQ(tree->GetEditElement().Get(), field.Get());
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

} // namespace
} // namespace xi_test
