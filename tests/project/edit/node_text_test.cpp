/*
 * Checks that a change in the node tree reaches the source text: an added child is written at its
 * place and a removed one takes its text along, each as one undo step. Each case opens a fresh
 * text, walks child indexes from the root to a node, changes the tree and compares the whole
 * buffer with the expected text, then undoes the change. The last test goes the other way, from
 * typed text to a node, and expects the text to stay as typed.
 */
#include "project_edit_fixture.h"

namespace {

// Records the buffer's change notices as "kind a b c".
class ChangeLog : public XiEditBufferClientImp {
    XI_TYPE_OWN(ChangeLog)
public:
    void OnBufferChange(int32_t kind, int32_t a, int32_t b, int32_t c) override {
        entries.push_back(std::to_string(kind) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                          std::to_string(c));
    }
    void Detach() override {}
    void OnBufferDestroyed() override {}
    std::vector<std::string> entries;
};

// Makes nodes that are not yet in a tree. A child with a title is completed before it is returned,
// so the tests can expect its whole text to be written by one insertion.
class NodeTextTest : public ProjectEditTest {
protected:
    // A node of the composite's property with the keyword id, ordered as
    // the parser orders it.
    static XiResNode Node(const XiResCompositePropertyImp& in, XiResKeywordId id) {
        // The lookup fills in both the definition and its ordinal. An id the composite does not
        // know is reported here; EXPECT is used because ASSERT works only in functions that return
        // void.
        XiResProperty definition;
        int32_t ordinal = 0;
        in.FindPropertyById(definition, id, &ordinal);
        EXPECT_TRUE(definition.IsSet());
        return XiMake<XiResNodeImp>(definition, ordinal, false);
    }
    // A new child for the composite: "title", "width", "panel", "panel with
    // title" or "window with title".
    XiResNode Child(const std::string& kind) {
        if (kind == "title" || kind == "width") {
            XiResNode node = Node(*schema.window, kind == "title" ? 101 : 102);
            EXPECT_TRUE(kind == "title" ? node->SetValue(XiValue("x")) : node->SetValue(XiValue(5)));
            return node;
        }
        // A kind that is neither a property nor a window becomes a panel. Windows are defined in
        // Root and panels in Window, so each is looked up there; the title comes from the new
        // node's own composite, as window and panel have separate definitions under the id 101.
        const bool window = kind.starts_with("window");
        XiResNode node = window ? Node(*schema.root, 100) : Node(*schema.window, 103);
        if (kind.ends_with("with title")) {
            XiResNode title = Node(window ? *schema.window : *schema.panel, 101);
            EXPECT_TRUE(title->SetValue(XiValue(window ? "w" : "p")));
            EXPECT_TRUE(node->AddChild(title, kXiLinkParent));
        }
        return node;
    }
};

TEST_F(NodeTextTest, AnAddedChildIsWrittenWhereItsNodeGoes) {
    // An empty parent path means the root itself. The new line is indented by the whitespace of
    // the line with the parent's brace plus two spaces, whatever the siblings use: below a window
    // indented by 2, Width gets 4 spaces although Title has 6. A tab before the brace is kept and
    // the two spaces follow it.
    struct Case {
        const char* name;
        const char* text;
        std::vector<int32_t> parent; // child indexes below the root
        int32_t index;               // where the child is inserted; -1 appends
        const char* child;           // "title", "width", "panel", "panel with title"
        const char* expected;
    } cases[] = {
        {"first child of an empty composite",
         "Window {\n}\n",
         {0},
         -1,
         "title",
         "Window {\n  Title( \"x\" )\n}\n"},
        {"after the last child",
         "Window {\n  Title( \"a\" )\n}\n",
         {0},
         -1,
         "width",
         "Window {\n  Title( \"a\" )\n  Width( 5 )\n}\n"},
        {"before a sibling of the same order",
         "Window {\n  Title( \"a\" )\n  Panel {\n  }\n}\n",
         {0},
         1,
         "panel with title",
         "Window {\n  Title( \"a\" )\n  Panel {\n    Title( \"p\" )\n  }\n  Panel {\n  }\n}\n"},
        {"first, before a sibling",
         "Window {\n  Panel {\n  }\n}\n",
         {0},
         0,
         "panel with title",
         "Window {\n  Panel {\n    Title( \"p\" )\n  }\n  Panel {\n  }\n}\n"},
        {"into a nested composite",
         "Window {\n  Panel {\n  }\n}\n",
         {0, 0},
         -1,
         "width",
         "Window {\n  Panel {\n    Width( 5 )\n  }\n}\n"},
        {"after a nested composite",
         "Window {\n  Panel {\n    Width( 1 )\n  }\n}\n",
         {0},
         -1,
         "panel",
         "Window {\n  Panel {\n    Width( 1 )\n  }\n  Panel {\n  }\n}\n"},
        {"a composite with a child",
         "Window {\n}\n",
         {0},
         -1,
         "panel with title",
         "Window {\n  Panel {\n    Title( \"p\" )\n  }\n}\n"},
        {"the brace line's indentation",
         "  Window {\n      Title( \"a\" )\n  }\n",
         {0},
         -1,
         "width",
         "  Window {\n      Title( \"a\" )\n    Width( 5 )\n  }\n"},
        {"tabs of the brace line",
         "\tWindow {\n\t}\n",
         {0},
         -1,
         "width",
         "\tWindow {\n\t  Width( 5 )\n\t}\n"},
        {"a composite on one line",
         "Window { Title( \"a\" ) }\n",
         {0},
         -1,
         "width",
         "Window { Title( \"a\" )\n  Width( 5 ) }\n"},
        {"between resource nodes",
         "Window {\n}\nWindow {\n}\n",
         {},
         1,
         "window with title",
         "Window {\n}\nWindow {\n  Title( \"w\" )\n}\nWindow {\n}\n"},
        {"after the last resource node", "Window {\n}\n", {}, -1, "window", "Window {\n}\n\nWindow {\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = Open(Write("a.qnp", c.text));
        XiResEditBufferImp& buffer = Buffer(*info);
        XiResNodeImp* parent = info->GetNode().Get();
        for (int32_t index : c.parent)
            parent = parent->ChildAt(index);
        ASSERT_NE(parent, nullptr) << Describe(buffer);
        XiResNode child = Child(c.child);
        auto log = XiMake<ChangeLog>();
        buffer.AddClient(log);
        // Counted after loading, and the log was added after loading too, so both show the
        // insertion alone.
        const int32_t steps = buffer.GetUndoCount();
        if (c.index < 0)
            ASSERT_TRUE(XiResNode(parent)->AddChild(child, kXiLinkParent));
        else
            ASSERT_TRUE(XiResNode(parent)->InsertChildAt(c.index, child, kXiLinkParent));
        EXPECT_EQ(Text(buffer), c.expected) << Describe(buffer);
        // One undo step, and the observers hear of the inserted stretch.
        EXPECT_EQ(buffer.GetUndoCount(), steps + 1);
        // The expected text is the old one with a single stretch put in, so the difference in
        // length is the length of that stretch: 15 for the line with Title( "x" ) in the first
        // case.
        const int32_t inserted = static_cast<int32_t>(std::strlen(c.expected) - std::strlen(c.text));
        const std::string tail = " " + std::to_string(inserted) + " 0";
        ASSERT_EQ(log->entries.size(), 1u);
        // The second number of the entry is not compared, because different insertions can give
        // the same text: in the first case the line can go in at 9, or at 8 with its line break in
        // front.
        EXPECT_EQ(log->entries[0].substr(0, 2), "0 ") << log->entries[0];
        EXPECT_TRUE(log->entries[0].ends_with(tail)) << log->entries[0];
        // The written text is marked with its nodes: reparsing keeps the
        // added node, and undoing the step takes the text out again.
        info->Reparse();
        EXPECT_GE(parent->IndexOf(child.Get()), 0) << Describe(buffer);
        EXPECT_EQ(Text(buffer), c.expected);
        // A single Undo has to be enough, so the reparse before it must not have added a step of
        // its own.
        EXPECT_TRUE(buffer.Undo());
        EXPECT_EQ(Text(buffer), c.text);
        buffer.RemoveClient(log);
        // The next case writes and opens the same path, and the file list keeps one file for each
        // path, so this info is let go first.
        info->Detach(files.Get());
    }
}

} // namespace

namespace {

TEST_F(NodeTextTest, ARemovedChildTakesItsWholeTextInOneStep) {
    // Child indexes follow the order of the schema, not of the text: in "a composite with
    // children" the panel is written first and is still child 1, behind Title. The removed lines
    // go with their indentation and line break, so no empty line stays behind.
    struct Case {
        const char* name;
        const char* text;
        std::vector<int32_t> path; // child indexes below the root of the node removed
        const char* expected;
    } cases[] = {
        {"a property",
         "Window {\n  Title( \"a\" )\n  Width( 1 )\n}\n",
         {0, 0},
         "Window {\n  Width( 1 )\n}\n"},
        {"the last property",
         "Window {\n  Title( \"a\" )\n  Width( 1 )\n}\n",
         {0, 1},
         "Window {\n  Title( \"a\" )\n}\n"},
        {"a composite with children",
         "Window {\n  Panel {\n    Width( 1 )\n  }\n  Title( \"a\" )\n}\n",
         {0, 1},
         "Window {\n  Title( \"a\" )\n}\n"},
        {"an empty composite",
         "Window {\n  Title( \"a\" )\n  Panel {\n  }\n}\n",
         {0, 1},
         "Window {\n  Title( \"a\" )\n}\n"},
        {"a property of a nested composite",
         "Window {\n  Panel {\n    Width( 1 )\n  }\n}\n",
         {0, 0, 0},
         "Window {\n  Panel {\n  }\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = Open(Write("a.qnp", c.text));
        XiResEditBufferImp& buffer = Buffer(*info);
        XiResNodeImp* node = info->GetNode().Get();
        for (int32_t index : c.path)
            node = node->ChildAt(index);
        ASSERT_NE(node, nullptr) << Describe(buffer);
        const int32_t steps = buffer.GetUndoCount();
        ASSERT_TRUE(XiResNode(node->GetParentPointer())->RemoveChild(XiResNode(node)));
        EXPECT_EQ(Text(buffer), c.expected) << Describe(buffer);
        // A panel with children covers several lines and nodes, yet its removal must count as one
        // step.
        EXPECT_EQ(buffer.GetUndoCount(), steps + 1);
        EXPECT_TRUE(buffer.Undo());
        EXPECT_EQ(Text(buffer), c.text);
        info->Detach(files.Get());
    }
}

// Nodes that a parse builds or reuses are never written back into the text.
TEST_F(NodeTextTest, AnAdditionWhoseTextIsPresentIsNotWrittenAgain) {
    const std::string text = "Window {\n  Title( \"a\" )\n}\n";
    auto info = Open(Write("a.qnp", text));
    XiResEditBufferImp& buffer = Buffer(*info);
    // Typing a new property: the partial reparse adds its node.
    const int32_t at = static_cast<int32_t>(text.find("}"));
    // The text goes in at the start of the closing brace's line. If the node made from it were
    // written as well, Width( 3 ) would stand there twice.
    TypeAt(buffer, "  Width( 3 )\n", at);
    const std::string typed = "Window {\n  Title( \"a\" )\n  Width( 3 )\n}\n";
    EXPECT_EQ(Text(buffer), typed);
    info->Reparse();
    EXPECT_EQ(Text(buffer), typed);
    // After the partial and the full parse the window still has just Title and Width, so neither
    // parse left a second node for the same text.
    ASSERT_EQ(Window(*info)->GetChildCount(), 2) << Describe(buffer);
    EXPECT_EQ(Window(*info)->ChildAt(1)->GetValue().AsInt(), 3);
}

} // namespace
