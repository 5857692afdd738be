// The rows of the hierarchical editor: what they show by mode, and how they
// follow changes of the definition nodes.

#include "tests/runtime/controls/hier/hier_fixture.h"

namespace hiertest {
namespace {

// Each case opens its own window over a fresh tree. The hidden composite is added before opening
// in both modes, so the full rows show it and the outline has to leave it out.
TEST_F(HierTest, RowsShowTheTreeByMode) {
    // In the expected text each row is one line, indented by two spaces per level. Values of
    // simple properties stand in brackets, and a trailing + marks a collapsed row.
    struct Case {
        const char* name;
        int32_t mode;
        const char* rows;
    } cases[] = {
        {"full", kXiHierModeFull,
         "Title: [\"Main\"]\n"
         "Field: Amount\n"
         "  Label: [\"Amount\"]\n"
         "  width: [40]\n"
         "Frame:\n"
         "  Color: [7]\n"
         "Outline:\n"},
        // Only composites, collapsed, and never keyword 1849.
        {"outline", kXiHierModeOutline, "Field: Amount +\nFrame: +\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResNode root = SampleTree();
        Add(root, kOutlineHidden);
        XiHierEditImp* edit = OpenEditor(root, c.mode);
        ASSERT_NE(edit, nullptr);
        // The root row stands for the edited node but shows nothing itself; Rows prints only what
        // is below it.
        EXPECT_EQ(edit->GetRootRow()->GetElementCount(), 0);
        EXPECT_EQ(Rows(*edit->GetRootRow()), c.rows);
        (void)window->Close(true);
        // The handle is dropped so that the next case starts without the closed window.
        window.Reset();
    }
}

// Title and Count are simple properties, so the outline filters both out, yet the root row exists
// and can take rows later.
TEST_F(HierTest, OutlineOfOnlySimplePropertiesShowsNoRows) {
    XiResNode root = Root();
    Add(root, kTitle, XiValue("Main"));
    Add(root, kCount, XiValue(3));
    XiHierEditImp* edit = OpenEditor(root, kXiHierModeOutline);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Rows(*edit->GetRootRow()), "");
    // Nor does a merge bring a hidden composite in.
    Add(root, kOutlineHidden);
    // Both composites arrive after the rows were built, so the filter has to hold for added
    // children too: of the two only Frame gets a row.
    Add(root, kFrame);
    EXPECT_EQ(Rows(*edit->GetRootRow()), "Frame: +\n");
}

// The alphabet with 0123 has 26 + 4 = 30 characters and is shown whole; one more character makes
// 31, so the first 30 are kept and three dots follow. Only the Field row is shortened, while the
// Label row below it shows the full value.
TEST_F(HierTest, CompositeValueTextIsCutAtThirtyCharacters) {
    struct Case {
        const char* label;
        const char* shown;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0123"},
        {"abcdefghijklmnopqrstuvwxyz01234", "abcdefghijklmnopqrstuvwxyz0123..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        XiResNode root = Root();
        XiResNode f = Add(root, kField);
        XiResNode label = Add(f, kLabel, XiValue(c.label));
        XiHierEditImp* edit = OpenEditor(root);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(Rows(*edit->GetRootRow()),
                  std::string("Field: ") + c.shown + "\n  Label: [\"" + c.label + "\"]\n");
        // A changed value reaches the composite's text as well.
        ASSERT_TRUE(label->SetValue(XiValue("short")));
        EXPECT_EQ(Rows(*edit->GetRootRow()), "Field: short\n  Label: [\"short\"]\n");
        (void)window->Close(true);
        window.Reset();
    }
}

// Comparing row pointers before and after a change tells a merge from a rebuild: the text of the
// rows would be the same in both cases, but a rebuild makes new row objects.
TEST_F(HierTest, MergeKeepsTheRowsOfUnchangedChildren) {
    XiResNode root = Root();
    XiResNode a = AddField(root, "a");
    XiResNode b = AddField(root, "b");
    XiResNode c = AddField(root, "c");
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    XiEditNodeImp* rowA = RowOf(*edit, a);
    XiEditNodeImp* rowC = RowOf(*edit, c);

    // Deleting the second removes exactly its row.
    const int32_t clients = root->GetClientCount();
    ASSERT_TRUE(root->RemoveChild(b));
    EXPECT_EQ(Rows(*edit->GetRootRow()), "Field: a\n  Label: [\"a\"]\nField: c\n  Label: [\"c\"]\n");
    EXPECT_EQ(RowOf(*edit, a), rowA);
    EXPECT_EQ(RowOf(*edit, c), rowC);
    // The removed rows' observers left the nodes with them.
    EXPECT_EQ(root->GetClientCount(), clients);
    // The test's own handle keeps b alive after its removal, so a count of zero shows that no row
    // is still attached to it.
    EXPECT_EQ(b->GetClientCount(), 0);

    // Inserting before the second removes none.
    ASSERT_TRUE(root->InsertChildAt(1, b, kXiLinkParent));
    EXPECT_EQ(Rows(*edit->GetRootRow()),
              "Field: a\n  Label: [\"a\"]\nField: b\n  Label: [\"b\"]\nField: c\n  Label: [\"c\"]\n");
    EXPECT_EQ(RowOf(*edit, a), rowA);
    EXPECT_EQ(RowOf(*edit, c), rowC);

    // A leaf's observer also leaves the parent it watched when its own node
    // is what was removed.
    XiResNode label;
    a->FindChild(label, kLabel);
    // The count is taken while the Label row still exists. That row watches both label and its
    // parent a, so removing label has to lower the count of a by exactly one and that of label to
    // zero.
    const int32_t watching = a->GetClientCount();
    ASSERT_TRUE(a->RemoveChild(label));
    EXPECT_EQ(a->GetClientCount(), watching - 1);
    EXPECT_EQ(label->GetClientCount(), 0);
}

TEST_F(HierTest, ReorderedChildrenAreRebuiltWithTheirExpandedRows) {
    XiResNode root = Root();
    XiResNode fields[3];
    const char* labels[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        fields[i] = Add(root, kField);
        Add(fields[i], kLabel, XiValue(labels[i]));
        // Format is a composite, so it gives each Field something to show when expanded; the Label
        // is simple and has no row in the outline.
        Add(fields[i], kFormat);
    }
    // The outline starts collapsed, so a rebuild has expanded rows to restore.
    XiHierEditImp* edit = OpenEditor(root, kXiHierModeOutline);
    ASSERT_NE(edit, nullptr);
    // Only a and c are expanded. As b stays collapsed, the expected text shows whether the
    // expanded state follows the node and not the position.
    RowOf(*edit, fields[0])->SetExpanded(true);
    RowOf(*edit, fields[2])->SetExpanded(true);
    XiEditNodeImp* before = RowOf(*edit, fields[0]);

    // One notice for the whole reordering: the rows cannot be merged.
    root->BeginUpdate();
    ASSERT_TRUE(root->RemoveChild(fields[0]));
    ASSERT_TRUE(root->RemoveChild(fields[2]));
    ASSERT_TRUE(root->InsertChildAt(0, fields[2], kXiLinkParent));
    ASSERT_TRUE(root->InsertChildAt(2, fields[0], kXiLinkParent));
    root->EndUpdate();

    EXPECT_EQ(Rows(*edit->GetRootRow()), "Field: c\n  Format: +\nField: b +\nField: a\n  Format: +\n");
    // The row of a is a new object, so its expanded state was carried over from the old row.
    EXPECT_NE(RowOf(*edit, fields[0]), before);
}

TEST_F(HierTest, RowBuiltWithoutObservingFollowsNothing) {
    XiResNode root = SampleTree();
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    XiResNode title;
    // Both rows are made by hand beside the control's own rows over the same nodes, so the changes
    // below reach observing and not observing rows alike.
    root->FindChild(title, kTitle);
    // A root without children, as the insert list builds it, and a leaf.
    auto bare = XiMake<XiEditNodeImp>(XiHierControlHandle(edit), root, kXiInsertRootRow);
    auto leaf = XiMake<XiEditNodeImp>(XiHierControlHandle(edit), title, XiEditRowShape{.observe = false});
    Add(root, kCount, XiValue(9));
    ASSERT_TRUE(title->SetValue(XiValue("Other")));
    EXPECT_EQ(bare->GetChildCount(), 0);
    EXPECT_FALSE(bare->IsObserving());
    // Element 2 of a simple property's row is its value field. Its text has the quotes of a string
    // but not the brackets that Rows prints around it.
    EXPECT_STREQ(static_cast<XiNodeFieldElementImp*>(leaf->ElementAt(2))->GetDisplayText().c_str(),
                 "\"Main\"");
    // The observing rows followed both changes.
    EXPECT_NE(Rows(*edit->GetRootRow()).find("Title: [\"Other\"]"), std::string::npos);
    EXPECT_NE(Rows(*edit->GetRootRow()).find("Count: [9]"), std::string::npos);
}

// With no node there is no root row either, so code that walks the rows has to check GetRootRow
// for null first.
TEST_F(HierTest, ControlWithoutANodeBuildsNothing) {
    XiHierEditImp* edit = OpenEditor(XiResNode(), kXiHierModeFull, {}, {Text(kXiHierKwPopupMenu, "RowMenu")});
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetRootRow(), nullptr);
    EXPECT_TRUE(edit->GetEditedNode().IsEmpty());
    // Its own definition property was taken, none reported.
    EXPECT_STREQ(edit->GetPopupMenuName().c_str(), "RowMenu");
    EXPECT_EQ(readErrors->GetErrorCount(), 0);
}

// The editor is opened on the Field and not on the root, so Frame is a sibling outside the edited
// tree. Removing it changes the same parent but must leave the window open; only the loss of the
// Field itself closes it.
TEST_F(HierTest, RemovingTheEditedNodeClosesTheWindow) {
    XiResNode root = SampleTree();
    XiResNode f;
    root->FindChild(f, kField);
    XiResNode frame;
    root->FindChild(frame, kFrame);
    XiHierEditImp* edit = OpenEditor(f);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(root->RemoveChild(frame));
    EXPECT_FALSE(window->IsClosed());
    ASSERT_TRUE(root->RemoveChild(f));
    EXPECT_TRUE(window->IsClosed());
}

TEST_F(HierTest, ResNameNamesTitleLabelAndValue) {
    struct Case {
        const char* title;
        const char* label; // the display value of the edited field; none when null
        const char* expected;
    } cases[] = {
        {"", nullptr, " - Field"},
        {"", "Amount", " - Field: Amount"},
        {"Orders", "Amount", "Orders - Field: Amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The title is set before the editor opens, because the name is put together from it while
        // opening. The separator stays even when the title is empty, so Orders and Amount give
        // "Orders - Field: Amount" and two missing parts give " - Field".
        saving->title = c.title;
        XiResNode root = Root();
        XiResNode f = Add(root, kField);
        if (c.label)
            Add(f, kLabel, XiValue(c.label));
        // The variable is passed in with no text; opening the editor is what fills it.
        OpenEditor(f, kXiHierModeFull, {{"res_name", XiValue("")}});
        EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "res_name")), c.expected);
        (void)window->Close(true);
        window.Reset();
    }
}

} // namespace
} // namespace hiertest

namespace hiertest {
namespace {

// Counts that its window went.
class CloseCounter : public XiNotifyCloseClientImp {
public:
    void OnWindowClosed() override { ++closed; }
    int closed = 0;
};

// One control is moved from the first tree to the second and back, which checks that observers are
// detached from the old node as well as attached to the new one.
TEST_F(HierTest, AnotherNodeMovesTheObserversAndTheRows) {
    XiResNode first = SampleTree();
    XiResNode second = Root();
    Add(second, kTitle, XiValue("Second"));
    XiHierEditImp* edit = OpenEditor(first);
    ASSERT_NE(edit, nullptr);
    auto counter = XiMake<CloseCounter>();
    edit->AddNotifyCloseClient(counter);
    edit->SetEditedNode(second, XiString("T"), XiHandle<XiWindowImp>());
    EXPECT_EQ(Rows(*edit->GetRootRow()), "Title: [\"Second\"]\n");
    EXPECT_STREQ(edit->GetTitle().c_str(), "T");
    // The old tree's changes reach the control no longer; the new one's do.
    Add(first, kCount, XiValue(1));
    Add(second, kCount, XiValue(2));
    EXPECT_EQ(Rows(*edit->GetRootRow()), "Title: [\"Second\"]\nCount: [2]\n");
    // A collapsed row is opened up to the revealed node.
    XiResNode frame;
    first->FindChild(frame, kFrame);
    edit->SetEditedNode(first, XiString("T"), XiHandle<XiWindowImp>());
    XiEditNodeImp* frameRow = RowOf(*edit, frame);
    // Full mode starts with its rows expanded, so Frame has to be collapsed by hand before
    // revealing its child Color can show an effect.
    frameRow->SetExpanded(false);
    XiResNode color;
    frame->FindChild(color, kColor);
    edit->RevealDefinition(color);
    EXPECT_TRUE(frameRow->IsExpanded());
    (void)window->Close(true);
    window.Reset();
    // The client was added before two changes of node. A count of one means that it stayed
    // registered through both and that neither change was taken for a closing.
    EXPECT_EQ(counter->closed, 1);
}

} // namespace
} // namespace hiertest

namespace hiertest {
namespace {

// A composite answers its own topic, or its keyword's name when it has none. A simple property
// answers for its parent in the same way, so Color gives Frame, except directly under Window,
// where Title gives its own name.
TEST_F(HierTest, HelpTopicByPropertyAndParent) {
    XiResNode root = SampleTree();
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    XiResNode title, f, label, frame, color;
    root->FindChild(title, kTitle);
    root->FindChild(f, kField);
    f->FindChild(label, kLabel);
    root->FindChild(frame, kFrame);
    frame->FindChild(color, kColor);
    struct Case {
        const char* name;
        XiResNode node;
        const char* topic;
    } cases[] = {
        {"composite with a topic", f, "FieldTopic"},
        {"composite without one", frame, "Frame"},
        {"simple under Window", title, "Title"},
        {"simple under a parent with a topic", label, "FieldTopic"},
        {"simple under a parent without one", color, "Frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetCurrentNode(XiHierNodeHandle(RowOf(*edit, c.node)), true);
        EXPECT_STREQ(edit->HelpTopic().c_str(), c.topic);
    }
    // An empty handle clears the selection, and without a current row there is no topic.
    edit->SetCurrentNode(XiHierNodeHandle(), true);
    EXPECT_TRUE(edit->HelpTopic().IsEmpty());
}

} // namespace
} // namespace hiertest
