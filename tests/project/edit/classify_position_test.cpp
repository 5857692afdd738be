/*
 * Checks how the resource editor classifies a caret position from the text before it: on a name,
 * in a value, in a composite, after a definition or invalid. Each case writes its text to a file,
 * opens it as an edit buffer, asks the piece at the caret and compares the code and the node's
 * name. The first test finds that piece by searching the buffer; the second types text first and
 * asks the pending piece directly. A sentinel node shows whether the call set its output at all.
 */
#include "project_edit_fixture.h"

namespace {

// The name of the node ClassifyPosition gave, "unchanged" when it left the
// sentinel there.
std::string NameOf(const XiResNode& node, const XiResNode& sentinel) {
    // Compares identity, not names, so even a node set to none is told apart from an output the
    // call never touched.
    if (node.Get() == sentinel.Get())
        return "unchanged";
    return node.IsSet() ? node->GetProperty()->GetName().c_str() : "none";
}

// Both helpers end in the same call: ClassifyAt looks up the piece and its start, while Classify
// takes them from a caller that already knows them.
class ClassifyPositionTest : public ProjectEditTest {
protected:
    // Asks the piece that holds the caret, as the resource editor does.
    int32_t Classify(XiResEditBufferImp& buffer, XiEditDescriptor* piece, int32_t start, int32_t caret,
                     std::string& node) {
        const XiResNode sentinel = XiMake<XiResNodeImp>(Simple("Sentinel", 900, kXiKindString), 0, false);
        XiResNode out = sentinel;
        const int32_t code =
            static_cast<XiResEditDescriptor*>(piece)->ClassifyPosition(buffer, caret, start, out);
        node = NameOf(out, sentinel);
        return code;
    }
    int32_t ClassifyAt(XiResEditBufferImp& buffer, int32_t caret, std::string& node) {
        // The result is a finger, not the piece: it holds the piece found and the position where
        // that piece begins.
        XiEditDescriptor* finger = buffer.FindDescriptor(caret);
        return Classify(buffer, finger->GetFound(), static_cast<int32_t>(finger->GetFoundPosition()), caret,
                        node);
    }
};

TEST_F(ClassifyPositionTest, TellsWhatTheTextBeforeTheCaretIs) {
    // '|' marks the caret.
    struct Case {
        const char* name;
        const char* text;
        int32_t code;
        // The node is not always the word at the caret: a macro that expands to Width( 5 ) counts
        // as on a name but gives the enclosing Window. In an open value or a comment the output
        // stays unchanged.
        const char* node;
    } cases[] = {
        {"a composite's name", "Win|dow {\n  Width( 7 )\n}\n", kXiPositionOnName, "Window"},
        {"a property's name", "Window {\n  Wi|dth( 7 )\n}\n", kXiPositionOnName, "Width"},
        {"a name and a blank", "Window |{\n  Width( 7 )\n}\n", kXiPositionOnName, "Window"},
        {"blanks before a definition", "Window {\n |  Width( 7 )\n}\n", kXiPositionAfter, "Window"},
        {"an open value", "Window {\n  Width( |7 )\n}\n", kXiPositionInValue, "unchanged"},
        {"a parenthesis in a string", "Window {\n  Title( \"a )|b\" )\n}\n", kXiPositionInValue, "unchanged"},
        {"after a string's parenthesis", "Window {\n  Title( \"a )b\" |)\n}\n", kXiPositionInValue,
         "unchanged"},
        {"an empty composite's body", "Window {\n  Panel {\n |  }\n}\n", kXiPositionInComposite, "Panel"},
        {"after a closing brace", "Window {\n  Panel {\n  }  |\n}\n", kXiPositionInComposite, "Window"},
        {"after the outer closing brace", "Window {\n  Panel {\n  }  \n}|\n", kXiPositionAfter, "Window"},
        {"inside a comment", "Window {\n}\n// no|te\n", kXiPositionInvalid, "unchanged"},
        {"blanks after a comment line", "// note\n  |Window {\n}\n", kXiPositionAfter, "Root"},
        {"a macro that starts a property", "#define W Width( 5 )\nWindow {\n  W|\n}\n", kXiPositionOnName,
         "Window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // The marker's index becomes the caret once the marker is erased: "Win|dow" gives 3. Each
        // text needs a marker, since without one erase would throw.
        const int32_t caret = static_cast<int32_t>(text.find('|'));
        text.erase(static_cast<size_t>(caret), 1);
        auto info = Open(Write("a.qnp", text));
        std::string node;
        EXPECT_EQ(ClassifyAt(Buffer(*info), caret, node), c.code) << Describe(Buffer(*info));
        EXPECT_EQ(node, c.node);
        // Every case writes and opens the same a.qnp, so the buffer is detached before the next
        // round.
        info->Detach(files.Get());
    }
}

// While the user types, the caret's piece is the pending piece, which the
// text before it classifies.
TEST_F(ClassifyPositionTest, ThePendingPieceIsReadWithTheDefinitionBeforeIt) {
    struct Case {
        const char* name;
        const char* text; // '|' marks where the typing goes
        // The typed text decides along with what stands before it: blanks after "Panel {" are in
        // Panel, but " }" closes Panel and gives Window.
        const char* typed;
        int32_t code;
        const char* node;
    } cases[] = {
        {"blanks after an opening brace", "Window {\n  Panel {|\n  }\n}\n", "  ", kXiPositionInComposite,
         "Panel"},
        {"blanks after a complete value", "Window {\n  Width( 7 )|\n}\n", "  ", kXiPositionAfter, "Window"},
        {"blanks after a closed body", "Window {\n  Panel {|\n  }\n}\n", " }", kXiPositionAfter, "Window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        const int32_t at = static_cast<int32_t>(text.find('|'));
        text.erase(static_cast<size_t>(at), 1);
        auto info = Open(Write("a.qnp", text));
        XiResEditBufferImp& buffer = Buffer(*info);
        TypeAt(buffer, c.typed, at);
        // The caret stands at the end of the typing. In the first case the marker is at 18, two
        // blanks are typed, and the caret is 20.
        const int32_t caret = at + static_cast<int32_t>(std::strlen(c.typed));
        XiEditDescriptor* pending = buffer.GetPendingDescriptor();
        // Makes sure that the whole typing is still pending; otherwise the piece asked below would
        // not reach from the insertion point to the caret.
        ASSERT_EQ(pending->GetLength(), std::strlen(c.typed));
        std::string node;
        EXPECT_EQ(Classify(buffer, pending, at, caret, node), c.code) << Describe(buffer);
        EXPECT_EQ(node, c.node);
        info->Detach(files.Get());
    }
}

} // namespace
