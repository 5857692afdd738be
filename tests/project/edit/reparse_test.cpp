#include "project_edit_fixture.h"

namespace {

int g_created = 0;
void CountCreated(const XiResNode&) {
    ++g_created;
}

// Counts the nodes made while it lives: a parse makes one for every
// definition it reads (and then reuses the existing node where it can).
class CreationCount {
public:
    CreationCount() : previous_(XiResNodeImp::GetNodeCreatedHook()) {
        g_created = 0;
        XiResNodeImp::SetNodeCreatedHook(CountCreated);
    }
    ~CreationCount() { XiResNodeImp::SetNodeCreatedHook(previous_); }
    int Count() const { return g_created; }

private:
    XiResNodeCreatedHook previous_;
};

// Every node of the tree in depth-first order.
void Collect(XiResNodeImp* node, std::vector<XiResNodeImp*>& out) {
    out.push_back(node);
    for (int32_t i = 0; i < node->GetChildCount(); ++i)
        Collect(node->ChildAt(i), out);
}
std::vector<XiResNodeImp*> Nodes(XiResResourceInfoImp& info) {
    std::vector<XiResNodeImp*> out;
    Collect(info.GetNode().Get(), out);
    return out;
}

// 1,000 characters of windows; window 5's title definition is 40
// characters long.
std::string Windows(int& count) {
    std::string text;
    for (count = 0;; ++count) {
        const std::string title = count == 5 ? "a title of twenty-six char" : "w" + std::to_string(count);
        const std::string window =
            "Window {\n  Title( \"" + title + "\" )\n  Width( " + std::to_string(count) + " )\n}\n";
        if (text.size() + window.size() > 1000)
            break;
        text += window;
    }
    text.resize(1000, '\n');
    return text;
}

TEST_F(ProjectEditTest, AnEditInsideOneDefinitionRereadsOnlyThatDefinition) {
    int windows = 0;
    const std::string text = Windows(windows);
    ASSERT_NE(text.find("\n  Title( \"a title of twenty-six char\" )\n"), std::string::npos);
    ASSERT_EQ(std::string("\n  Title( \"a title of twenty-six char\" )").size(), 40u);
    auto info = Open(Write("a.qnp", text));
    XiResEditBufferImp& buffer = Buffer(*info);
    const std::vector<XiResNodeImp*> before = Nodes(*info);
    ASSERT_EQ(before.size(), 1u + 3u * static_cast<size_t>(windows));
    {
        CreationCount created;
        TypeAt(buffer, "X", static_cast<int32_t>(text.find("twenty")));
        EXPECT_EQ(created.Count(), 1); // the title, and nothing else, was read again
    }
    EXPECT_EQ(Nodes(*info), before);
    XiString title;
    Window(*info, 5)->ChildAt(0)->GetValueText(title);
    EXPECT_STREQ(title.c_str(), "\"a title of Xtwenty-six char\"");
    EXPECT_FALSE(buffer.IsFullReparsePending());

    // Pasting 60 characters at once is above the limit: every resource of
    // the file is parsed again, and still keeps its nodes.
    {
        CreationCount created;
        buffer.BeginGroup();
        buffer.InsertText(XiString(std::string(60, 'y').c_str()), static_cast<int32_t>(text.find("twenty")),
                          false);
        buffer.EndGroup();
        EXPECT_EQ(created.Count(), 3 * windows);
    }
    EXPECT_EQ(Nodes(*info), before);
}

// The limit is a twentieth of the text with the edit in it.
TEST_F(ProjectEditTest, TheLimitCountsTheInsertedCharacters) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "Window {\n  Title( \"t" + std::to_string(10 + i) + "\" )\n}\n";
    text.resize(1000, '\n');
    auto info = Open(Write("a.qnp", text));
    XiResEditBufferImp& buffer = Buffer(*info);
    // "\n  Title( \"t15\" )" is 17 characters; with 34 more the stretch to
    // read is 51: above a twentieth of the old length (50), within a
    // twentieth of the new one (1,034 / 20 = 51).
    const int32_t at = static_cast<int32_t>(text.find("t15")) + 1;
    CreationCount created;
    buffer.BeginGroup();
    buffer.InsertText(XiString(std::string(34, 'x').c_str()), at, false);
    buffer.EndGroup();
    EXPECT_EQ(created.Count(), 1);
    XiString title;
    Window(*info, 5)->ChildAt(0)->GetValueText(title);
    EXPECT_EQ(std::string(title.c_str()), "\"t" + std::string(34, 'x') + "15\"");
}

} // namespace
