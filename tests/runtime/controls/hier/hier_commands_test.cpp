// What the hierarchical editor does to the definition nodes: typed values,
// choices, node commands, insertion and the insert list.

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/runtime/controls/hier/hier_fixture.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/xin.h"

namespace hiertest {
namespace {

// Counts the notices a node sends.
class CountingClient : public XiResNodeClientImp {
    XI_TYPE_OWN(CountingClient)

public:
    CountingClient() : XiResNodeClientImp(0) {}
    // Counts every update without looking at the node or the kind of change, so tests compare
    // totals before and after a step.
    void NodeUpdated(const XiHandle<XiResNodeImp>&, const XiResNodeUpdate&) override { ++notices; }
    void Detach() override {}
    void NodeDestroyed() override {}
    int notices = 0;
};

std::string Stored(const XiResNode& node) {
    if (node->GetKind() == kXiKindExpression) {
        XiString text;
        node->GetValueText(text);
        return text.c_str();
    }
    const XiValue& value = node->GetValue();
    if (value.IsEmpty())
        return "<none>";
    if (node->GetKind() == kXiKindBoolean)
        return value.AsBoolean() ? "true" : "false";
    return value.AsString().c_str();
}

// The block returned by the clipboard belongs to the caller, so it is copied and then freed. The
// length is taken from the first zero byte, not from size. With nothing to fetch the answer is an
// empty string.
std::string Clipboard() {
    int32_t size = 0;
    void* data = XinClipboardGet(0, &size, nullptr, 0);
    if (!data)
        return "";
    std::string text(static_cast<const char*>(data), std::strlen(static_cast<const char*>(data)));
    XinMemoryFree(data);
    return text;
}

// A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
// failed but runs on with the old clipboard.
void PutClipboard(const std::string& text) {
    ASSERT_NE(XinClipboardPut(0, static_cast<int32_t>(text.size()), text.c_str()), 0);
}

// An empty list gives an empty string, so searching the result for a message finds nothing, and
// the same text serves as the explanation when an expectation fails.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

class HierCommandsTest : public HierTest {
protected:
    // The definition text of fields with the labels, one after the other.
    std::string FieldsText(const std::vector<const char*>& labels) {
        // The fields hang under a root of their own, so preparing clipboard text leaves the tree
        // being edited untouched.
        XiResNode holder = Root();
        std::string out;
        for (const char* label : labels) {
            XiResNode f = AddField(holder, label);
            Add(f, kWidth, XiValue(1));
            XiString text;
            f->GetText(text, 1, 0);
            out += std::string(text.c_str()) + "\n";
        }
        return out;
    }
    XiCommandEvent Command(int32_t tag) {
        XiCommandEvent command;
        command.tag = tag;
        return command;
    }
    // Hands the command straight to one row, whatever row is current or selected. Tests of the
    // current row or of a selection call the editor's OnCommand instead.
    void Run(XiEditNodeImp& row, int32_t tag) {
        XiCommandEvent command = Command(tag);
        row.OnCommand(XiHierControlHandle(row.GetControlPointer()), command);
    }
    // The ids of the root's children, in child order.
    static std::string Children(const XiResNode& node) {
        std::string out;
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            XiResNode child;
            node->GetChild(child, i);
            XiString value;
            // Composites show the text the editor gives their row, such as the label in "Field=a";
            // other nodes show their definition text, which keeps the quotes of a string:
            // Title="t". A node with an empty text appears by name alone, so a new Field without a
            // label is just "Field".
            if (child->GetKind() == kXiKindComposite)
                XiEditNodeValueText(value, *child);
            else
                child->GetValueText(value);
            out += (i ? " " : "") + std::string(child->GetProperty()->GetName().c_str()) +
                   (value.IsEmpty() ? "" : std::string("=") + value.c_str());
        }
        return out;
    }
};

TEST_F(HierCommandsTest, TypedTextIsStoredByKind) {
    struct Case {
        const char* name;
        XiResKeywordId id;
        // Mostly differs from the expected result, so that a store can be told from no store:
        // "yes" starts from true and must end as false, while the refused keyword "Middle" must
        // leave the 1 in place.
        XiValue initial;
        const char* text;
        const char* stored;
        const char* message; // a part of the one message reported; none when null
    } cases[] = {
        {"true", kVisible, XiValue(false), "true", "true", nullptr},
        {"TRUE", kVisible, XiValue(false), "TRUE", "true", nullptr},
        {"True", kVisible, XiValue(false), "True", "true", nullptr},
        {"yes", kVisible, XiValue(true), "yes", "false", nullptr},
        {"empty truth", kVisible, XiValue(true), "", "false", nullptr},
        {"bare string", kTitle, XiValue("x"), "abc", "abc", nullptr},
        {"quoted string", kTitle, XiValue("x"), "\"abc\"", "abc", nullptr},
        {"lone quote", kTitle, XiValue("x"), "\"", "", nullptr},
        {"name with digit first", kName, XiValue("x"), "1abc", "1abc", "1abc is not a valid name"},
        {"valid name", kName, XiValue("x"), "a_b.c1", "a_b.c1", nullptr},
        {"empty name", kName, XiValue("x"), "", "", nullptr},
        {"keyword", kAlign, XiValue(1), "Right", "2", nullptr},
        {"no keyword", kAlign, XiValue(1), "Middle", "1", "Middle is not one of the keywords"},
        {"integer expression", kCount, XiValue(5), "3+4", "7", nullptr},
        {"integer of letters", kCount, XiValue(5), "abc", "5", nullptr},
        {"double with letters", kRatio, XiValue(1), "12abc", "12.000000", nullptr},
        {"expression", kCode, XiValue(), "x + 1", "x + 1", nullptr},
        {"broken expression", kCode, XiValue(), "x +", "", ""},
    };
    // Each case gets a fresh root, node and editor, so no value or message carries over from the
    // case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResNode root = Root();
        XiResNode node = Add(root, c.id, c.initial);
        XiHierEditImp* edit = OpenEditor(root);
        ASSERT_NE(edit, nullptr);
        // Cleared after the editor is open, so that only messages caused by the typed text are
        // judged.
        errors->Clear();
        RowOf(*edit, node)->SetValueText(XiString(c.text));
        EXPECT_EQ(Stored(node), c.stored);
        const std::vector<std::string> messages = Messages();
        if (!c.message) {
            EXPECT_TRUE(messages.empty()) << Joined(messages);
        } else {
            // This check carries the broken expression case: its expected part is "", which is
            // found in any text, so the case asks only that some message was reported. An invalid
            // name shows that a message does not imply a refusal, as "1abc" is stored all the
            // same.
            ASSERT_FALSE(messages.empty());
            EXPECT_NE(Joined(messages).find(c.message), std::string::npos) << Joined(messages);
        }
        // The field shows what was stored.
        XiString field;
        // The row is looked up again after the store rather than kept from before. Element 2 is
        // the value field, and its text must equal what the editor derives from the node now.
        XiEditNodeFieldText(field, *node);
        EXPECT_STREQ(
            static_cast<XiNodeFieldElementImp*>(RowOf(*edit, node)->ElementAt(2))->GetDisplayText().c_str(),
            field.c_str());
        (void)window->Close(true);
        window.Reset();
    }
}

TEST_F(HierCommandsTest, ChoiceStoresOnlyChangedValuesAndNothingForAGoneRow) {
    XiResNode root = Root();
    XiResNode visible = Add(root, kVisible, XiValue(true));
    XiResNode align = Add(root, kAlign, XiValue(1));
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    auto counter = XiMake<CountingClient>();
    // Joined after the editor has been opened, so the count starts at zero and holds only what the
    // choices cause.
    visible->AddClient(counter);
    const XiString chosenTrue("True"), chosenFalse("False"), right("Right");

    XiHandle<XiEditRowTicketImp> ticket = RowOf(*edit, visible)->MakeTicket();
    // The node is true already, so choosing "True" must send no notice. The same ticket is used
    // again for "False", which does change the value and sends exactly one.
    XiEditNodeImp::ChoiceSelected(ticket.Get(), &chosenTrue);
    EXPECT_EQ(counter->notices, 0);
    EXPECT_EQ(Stored(visible), "true");
    XiEditNodeImp::ChoiceSelected(ticket.Get(), &chosenFalse);
    EXPECT_EQ(counter->notices, 1);
    EXPECT_EQ(Stored(visible), "false");
    // The chosen word is stored as the keyword's number: Align goes from 1 to 2 for "Right".
    XiEditNodeImp::ChoiceSelected(RowOf(*edit, align)->MakeTicket().Get(), &right);
    EXPECT_EQ(Stored(align), "2");

    // The rows are built anew while a list is open: its row is gone, and
    // the choice that arrives afterwards goes nowhere.
    XiHandle<XiEditRowTicketImp> stale = RowOf(*edit, visible)->MakeTicket();
    edit->Refresh();
    EXPECT_EQ(stale->GetRow(), nullptr);
    // The value is false at this point, so a choice of "True" that still got through would show up
    // as a change.
    XiEditNodeImp::ChoiceSelected(stale.Get(), &chosenTrue);
    EXPECT_EQ(Stored(visible), "false");
    // The counter is a local of this test; it is taken off the node's clients before both go out
    // of scope.
    visible->RemoveClient(counter.Get());
}

TEST_F(HierCommandsTest, AltDownOpensTheListOfAKeywordFieldOnly) {
    XiResNode root = Root();
    XiResNode align = Add(root, kAlign, XiValue(1));
    XiResNode name = Add(root, kName, XiValue("n"));
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char* name;
        XiResNode node;
        bool opens;
    } cases[] = {{"keyword", align, true}, {"name", name, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiEditNodeImp* row = RowOf(*edit, c.node);
        // The key is handled for the focused field, so the row's first field has to take the focus
        // before the key is sent.
        ASSERT_TRUE(edit->SetFocusElement(XiHierNodeHandle(row), row->FirstFieldElement()));
        // Read after the focus has moved, so lookups made on the way there do not count as an
        // opened list.
        const int before = project->lookups;
        XiKeyEvent key;
        key.key = 302;
        key.alt = true;
        // False means that the row has used the key. The keyword field answers false and looks the
        // list up once; the name field answers true and looks nothing up.
        EXPECT_EQ(row->OnKey(XiHierControlHandle(edit), key), !c.opens);
        // The project has no "DropDownList": the lookup is what shows the open.
        EXPECT_EQ(project->lookups, before + (c.opens ? 1 : 0));
        if (c.opens) {
            // The button's own press takes the same road.
            row->ElementAt(3)->Activate(XiHierControlHandle(edit), XiHierNodeHandle(row));
            EXPECT_EQ(project->lookups, before + 2);
        }
    }
}

TEST_F(HierCommandsTest, CutRefusesTheOnlyOccurrenceOfARequiredProperty) {
    XiResNode root = Root();
    XiResNode a = AddField(root, "a");
    Add(a, kWidth, XiValue(1));
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    // A cut copies first and removes afterwards. Here the removal is refused and the user is told,
    // yet the clipboard already starts with the field's text.
    Run(*RowOf(*edit, a), kXiHierCmdCut);
    EXPECT_EQ(Children(root), "Field=a");
    EXPECT_NE(Joined(asked).find("Field is required"), std::string::npos) << Joined(asked);
    EXPECT_EQ(Clipboard().find("Field"), 0u) << Clipboard();

    // With a second Field present the first is no longer the only one, and the same cut goes
    // through without a question.
    XiResNode b = AddField(root, "b");
    asked.clear();
    Run(*RowOf(*edit, a), kXiHierCmdCut);
    EXPECT_EQ(Children(root), "Field=b");
    EXPECT_TRUE(asked.empty());
    EXPECT_NE(Clipboard().find("\"a\""), std::string::npos) << Clipboard();
}

TEST_F(HierCommandsTest, PasteGoesNextToACollapsedRowAndFirstUnderAnExpandedOne) {
    XiResNode root = Root();
    XiResNode a = AddField(root, "a");
    XiResNode b = AddField(root, "b");
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);

    PutClipboard(FieldsText({"x"}));
    // Whether the row is collapsed decides where the paste goes. Collapsed, "a" takes "x" as its
    // next sibling, before "b"; expanded, it would take it as a child.
    RowOf(*edit, a)->SetExpanded(false);
    Run(*RowOf(*edit, a), kXiHierCmdPaste);
    EXPECT_EQ(Children(root), "Field=a Field=x Field=b");

    // Two nodes as children of the (expanded) root row: first, in order.
    PutClipboard(FieldsText({"y", "z"}));
    Run(*edit->GetRootRow(), kXiHierCmdPaste);
    EXPECT_EQ(Children(root), "Field=y Field=z Field=a Field=x Field=b");
    // A property that may occur once and is present is dropped.
    Add(root, kTitle, XiValue("t"));
    // The text comes from another root and carries "u", while the edited root keeps "t". The
    // result then tells a dropped property from one that replaced the old value.
    XiResNode other = Root();
    Add(other, kTitle, XiValue("u"));
    XiString title;
    XiResNode titleNode;
    other->FindChild(titleNode, kTitle);
    titleNode->GetText(title, 1, 0);
    PutClipboard(title.c_str());
    asked.clear();
    Run(*edit->GetRootRow(), kXiHierCmdPaste);
    EXPECT_TRUE(asked.empty()) << Joined(asked); // no parse errors shown
    EXPECT_EQ(Children(root), "Title=\"t\" Field=y Field=z Field=a Field=x Field=b");
}

TEST_F(HierCommandsTest, InsertedPropertiesGetTheirStartValues) {
    XiResNode root = Root();
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    XiResProperty visible, fieldProperty;
    int32_t order = 0;
    // The lookup wants a place for the order as well; the value is not used here.
    schema->FindPropertyById(visible, kVisible, &order);
    schema->FindPropertyById(fieldProperty, kField, &order);
    // The entries are made directly, without an insert list. Each lives until the end of its
    // statement, which is long enough for the call that reads it.
    edit->GetRootRow()->InsertProperty(*XiMake<XiInsertNodeImp>(XiHierControlHandle(edit), visible, true));
    edit->GetRootRow()->InsertProperty(
        *XiMake<XiInsertNodeImp>(XiHierControlHandle(edit), fieldProperty, true));
    // A new boolean starts as True. The new Field has no label, so no value follows its name, but
    // it already holds a width of 0 that was never asked for.
    EXPECT_EQ(Children(root), "Visible=True Field");
    XiResNode inserted;
    root->FindChild(inserted, kField);
    EXPECT_EQ(Children(inserted), "width=0");
    EXPECT_EQ(Rows(*edit->GetRootRow()), "Visible: [True]\nField:\n  width: [0]\n");
}

TEST_F(HierCommandsTest, InsertListIsSortedIgnoringCaseWithPresentPropertiesGreyed) {
    XiResNode root = Root();
    Add(root, kTitle, XiValue("t"));
    XiResNode f = AddField(root, "a");
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    // The list is made for the row of Field "a", so top entries are judged against the root's
    // children and nested ones against those of "a".
    auto list = XiMake<XiHierInsertImp>(kXiHierInsertControlId, XiRect{0, 0, 68, 200},
                                        XiHandle<XiEditNodeImp>(RowOf(*edit, f)),
                                        XiHandle<XiHierEditImp>(edit), false);
    // One line for each property: "-" follows a greyed name and " >" comes before a nested one. A
    // single level of nesting is read.
    std::string shown;
    const XiHierNodeImp& top = *list->GetRoot();
    for (int32_t i = 0; i < top.GetChildCount(); ++i) {
        const XiHierNodeImp& entry = *top.ChildAt(i);
        shown += static_cast<const XiInsertNodeImp&>(entry).GetProperty()->GetName().c_str();
        shown += entry.IsEnabled() ? "" : "-";
        for (int32_t j = 0; j < entry.GetChildCount(); ++j) {
            const XiHierNodeImp& nested = *entry.ChildAt(j);
            shown += std::string(" >") +
                     static_cast<const XiInsertNodeImp&>(nested).GetProperty()->GetName().c_str() +
                     (nested.IsEnabled() ? "" : "-");
        }
        shown += "\n";
    }
    // Title is greyed because the root has one, and Label because "a" has one. Field is present
    // too but stays enabled, since it may occur again.
    EXPECT_EQ(shown,
              "Align\nCode\nCount\nField >Format >Label- >width\nFrame\nName\nNote\nOutline\nRatio\nTitle-\n"
              "Visible\n");
    // Opened from the keyboard, the row's own entry (with the nested ones) is current.
    ASSERT_TRUE(list->GetCurrentNode().IsSet());
    EXPECT_STREQ(
        static_cast<XiInsertNodeImp*>(list->GetCurrentNode().Get())->GetProperty()->GetName().c_str(),
        "Field");
}

TEST_F(HierCommandsTest, RootRowRefusesCommandsThatNeedAParent) {
    XiResNode root = SampleTree();
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    const std::string before = Children(root);
    asked.clear();
    XiEditNodeImp& top = *edit->GetRootRow();
    // An expanded row takes a paste as its children, which the root could do. Collapsed, it would
    // need a sibling's place, and the root has no parent to give one.
    top.SetExpanded(false);
    PutClipboard("Title \"u\"\n");
    Run(top, kXiHierCmdPaste);
    Run(top, kXiHierCmdCut);
    // Ctrl+Delete works on the current row, so the root has to be made current first.
    edit->SetCurrentNode(edit->GetRoot(), true);
    XiKeyEvent key;
    key.key = 127;
    key.control = true;
    EXPECT_FALSE(edit->OnChar(XiHandle<XiControlImp>(edit), key));
    EXPECT_EQ(Children(root), before);
    // These refusals are silent, unlike the one for a required property, which shows a message.
    // The key answers false, meaning used, although nothing is removed.
    EXPECT_TRUE(asked.empty()) << Joined(asked);
}

TEST_F(HierCommandsTest, CtrlDeleteRemovesAllButTheLastRequiredOccurrence) {
    XiResNode root = Root();
    XiResNode a = AddField(root, "a");
    XiResNode b = AddField(root, "b");
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    XiKeyEvent key;
    key.key = 127;
    key.control = true;
    edit->SetCurrentNode(XiHierNodeHandle(RowOf(*edit, a)), true);
    EXPECT_FALSE(edit->OnChar(XiHandle<XiControlImp>(edit), key));
    EXPECT_EQ(Children(root), "Field=b");
    // Removing the current row leaves none current, so the test must choose "b" before it sends
    // the key again.
    EXPECT_TRUE(edit->GetCurrentNode().IsEmpty());
    edit->SetCurrentNode(XiHierNodeHandle(RowOf(*edit, b)), true);
    EXPECT_FALSE(edit->OnChar(XiHandle<XiControlImp>(edit), key));
    // "b" is now the only Field left, so it stays and the user is told that Field is required.
    EXPECT_EQ(Children(root), "Field=b");
    EXPECT_NE(Joined(asked).find("Field is required"), std::string::npos) << Joined(asked);
}

TEST_F(HierCommandsTest, CtrlSSavesWithShiftOrAlt) {
    XiResNode root = SampleTree();
    saving->title = "Orders";
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    struct Case {
        int32_t key;
        bool shift, alt;
    } cases[] = {{'s', false, false}, {'S', true, false}, {'s', false, true}};
    for (const Case& c : cases) {
        XiKeyEvent key;
        key.key = c.key;
        key.control = true;
        key.shift = c.shift;
        key.alt = c.alt;
        EXPECT_FALSE(edit->OnChar(XiHandle<XiControlImp>(edit), key));
    }
    // One entry for each key press: every combination saves, and saves once. The entries are the
    // title the project was given before the editor opened.
    EXPECT_EQ(saving->saved, (std::vector<std::string>{"Orders", "Orders", "Orders"}));
}

TEST_F(HierCommandsTest, MultiRowCopyAndCutOfSelectedSiblings) {
    XiResNode root = Root();
    XiResNode a = AddField(root, "a");
    XiResNode b = AddField(root, "b");
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    // The state a user's multiple selection would leave is built by hand: both rows selected, "a"
    // as the anchor and "b" as the current row. The commands then go to the editor, not to one
    // row.
    RowOf(*edit, a)->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    RowOf(*edit, b)->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    edit->SetCurrentNode(XiHierNodeHandle(RowOf(*edit, b)), false);
    edit->SelectionState().SetAnchorNode(XiHierNodeHandle(RowOf(*edit, a)));
    XiCommandEvent copy = Command(kXiHierCmdCopy);
    edit->OnCommand(XiHandle<XiControlImp>(edit), copy);
    XiString one, two;
    a->GetText(one, 1, 0);
    b->GetText(two, 1, 0);
    // The copy holds the nodes' texts in child order, each closed by a line break, which is also
    // the form a paste of several nodes takes.
    EXPECT_EQ(Clipboard(), std::string(one.c_str()) + "\n" + two.c_str() + "\n");

    // Cutting both occurrences of the required Field leaves one new default.
    XiCommandEvent cut = Command(kXiHierCmdCut);
    edit->OnCommand(XiHandle<XiControlImp>(edit), cut);
    EXPECT_EQ(Children(root), "Field");
    XiResNode left;
    root->FindChild(left, kField);
    // Comparing addresses is sound here because a and b still hold the cut nodes, so a new node
    // cannot have been given the memory of an old one.
    EXPECT_NE(left.Get(), a.Get());
    EXPECT_NE(left.Get(), b.Get());
}

TEST_F(HierCommandsTest, InsertListTypeAheadAndKeys) {
    XiResNode root = Root();
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    auto list = XiMake<XiHierInsertImp>(kXiHierInsertControlId, XiRect{0, 0, 68, 200},
                                        XiHandle<XiEditNodeImp>(edit->GetRootRow()),
                                        XiHandle<XiHierEditImp>(edit), false);
    // Asks the list afresh on each call, since every key may move the current row.
    auto current = [&]() {
        const XiHierNodeHandle& row = list->GetCurrentNode();
        return row.IsSet()
                   ? std::string(static_cast<XiInsertNodeImp*>(row.Get())->GetProperty()->GetName().c_str())
                   : std::string("<none>");
    };
    auto type = [&](int32_t key, bool shift = false) {
        XiKeyEvent event;
        event.key = key;
        event.shift = shift;
        return list->OnChar(XiHandle<XiControlImp>(list), event);
    };
    // No entry has nested ones: the first is current.
    EXPECT_EQ(current(), "Align");
    // The search text grows only while some entry begins with it, ignoring case. "f" finds Field
    // and "fR" finds Frame; no entry begins with "fRx", so x changes nothing. Backspace (8)
    // returns to Field, then to the first entry with an empty text. "c" and "co" both stop at
    // Code, which stands before Count; "cou" reaches Count.
    struct Step {
        int32_t key;
        bool shift;
        const char* current;
        const char* search;
    } steps[] = {
        {'f', false, "Field", "f"}, {'R', true, "Frame", "fR"},   {'x', false, "Frame", "fR"},
        {8, false, "Field", "f"},   {8, false, "Align", ""},      {'c', false, "Code", "c"},
        {'o', false, "Code", "co"}, {'u', false, "Count", "cou"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.search);
        EXPECT_FALSE(type(s.key, s.shift));
        EXPECT_EQ(current(), s.current);
        EXPECT_STREQ(list->GetSearchText().c_str(), s.search);
    }
    // Neither key may insert anything or move away from Count, which the Enter below relies on.
    EXPECT_FALSE(type(' '));
    EXPECT_FALSE(type(312));
    EXPECT_EQ(Children(root), "");
    // Each call uses up a number, beginning with 1 for a new list.
    EXPECT_EQ(list->NewControlId(), 1);
    EXPECT_EQ(list->NewControlId(), 2);
    EXPECT_EQ(list->NewControlId(), 3);
    // Enter inserts the current entry.
    EXPECT_FALSE(type(13));
    EXPECT_EQ(Children(root), "Count=0");
}

TEST_F(HierCommandsTest, InsertListPressAndReleaseWithoutADragKeepsTheListOpen) {
    XiResNode root = Root();
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    auto list = XiMake<XiHierInsertImp>(kXiHierInsertControlId, XiRect{0, 0, 68, 200},
                                        XiHandle<XiEditNodeImp>(edit->GetRootRow()),
                                        XiHandle<XiHierEditImp>(edit), true);
    // The last argument tells that the list was opened by a press still being held. It then waits
    // for the release with no current entry, unlike a list opened from the keyboard.
    EXPECT_EQ(list->GetState(), XiHierInsertImp::kStatePressed);
    EXPECT_TRUE(list->GetCurrentNode().IsEmpty());
    using std::chrono::milliseconds;
    XiMouseEvent start(XiPoint{10, 10}, false, false, 0, 0);
    // Sixteen pixels away from the start on both axes, which still counts as holding still: the
    // state remains pressed. The next point lies 17 away on one axis.
    XiMouseEvent near(XiPoint{26, 26}, false, false, 0, 0);
    XiMouseEvent far(XiPoint{27, 10}, false, false, 0, 0);
    // The pauses of 120 ms exceed the 100 ms within which moves are dropped, so the moves after
    // them are really looked at.
    std::this_thread::sleep_for(milliseconds(120));
    EXPECT_TRUE(list->OnMouseMove(start));
    std::this_thread::sleep_for(milliseconds(120));
    EXPECT_TRUE(list->OnMouseMove(near));
    EXPECT_EQ(list->GetState(), XiHierInsertImp::kStatePressed);
    // A move closer than 100 ms to the last one is dropped, even a far one.
    std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(list->OnMouseMove(far));
    EXPECT_EQ(list->GetState(), XiHierInsertImp::kStatePressed);
    // The release ends the press without a pick: nothing is inserted, the list becomes ready for
    // use, and an entry is current from then on.
    EXPECT_TRUE(list->OnMouseUp(near));
    EXPECT_EQ(list->GetState(), XiHierInsertImp::kStateReady);
    EXPECT_EQ(Children(root), "");
    ASSERT_TRUE(list->GetCurrentNode().IsSet());
}

} // namespace
} // namespace hiertest

namespace hiertest {
namespace {

TEST_F(HierCommandsTest, CopyAndReturnStoreTheFieldTextNotYetCommitted) {
    struct Case {
        const char* name;
        bool copy; // else Return
    } cases[] = {{"copy", true}, {"return", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResNode root = Root();
        XiResNode title = Add(root, kTitle, XiValue("Main"));
        XiHierEditImp* edit = OpenEditor(root);
        ASSERT_NE(edit, nullptr);
        // The layout has to be computed before the paint, which uses it to put the editors in
        // place; without both the field could not go into editing below.
        edit->RecalcLayout();
        edit->OnPaint(XiRect{}); // the paint places the fields' editors
        XiEditNodeImp* row = RowOf(*edit, title);
        auto* field = static_cast<XiNodeFieldElementImp*>(row->FirstFieldElement().Get());
        ASSERT_NE(field, nullptr);
        edit->SetCurrentNode(XiHierNodeHandle(row), true);
        ASSERT_TRUE(edit->SetFocusElement(XiHierNodeHandle(row), XiHandle<XiNodeElementImp>(field)));
        ASSERT_TRUE(field->IsEditing());
        // The field's whole text is selected: the key replaces it.
        XiKeyEvent typed;
        typed.key = 'x';
        (void)field->OnChar(typed);
        // The key has reached only the field's editor. The node still holds the old title, which
        // shows that the copy or the Return is what stores the new one.
        EXPECT_EQ(Stored(title), "Main");
        if (c.copy) {
            // The copied text must hold "x", so the field has to be stored before the node's text
            // is taken.
            Run(*row, kXiHierCmdCopy);
            EXPECT_NE(Clipboard().find("\"x\""), std::string::npos) << Clipboard();
        } else {
            XiKeyEvent enter;
            enter.key = 13;
            EXPECT_FALSE(edit->OnChar(XiHandle<XiControlImp>(edit), enter));
        }
        EXPECT_EQ(Stored(title), "x");
        // The field is being edited again.
        EXPECT_EQ(edit->EditFocus().GetElement().Get(), field);
        (void)window->Close(true);
        window.Reset();
    }
}

} // namespace
} // namespace hiertest

namespace hiertest {
namespace {

TEST_F(HierCommandsTest, PasteWithoutACurrentRowAppendsToTheRootSkippingPresentOnes) {
    XiResNode root = Root();
    Add(root, kTitle, XiValue("t"));
    XiResNode f = AddField(root, "a");
    Add(f, kWidth, XiValue(1));
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    // The pasted text holds a Title, which the edited root already has, and a Field, which may
    // repeat. One paste thus shows both a skipped and an added node.
    XiResNode holder = Root();
    Add(holder, kTitle, XiValue("u"));
    XiResNode g = AddField(holder, "b");
    Add(g, kWidth, XiValue(2));
    XiString text, part;
    for (int32_t i = 0; i < holder->GetChildCount(); ++i) {
        XiResNode child;
        holder->GetChild(child, i);
        child->GetText(part, 1, 0);
        text += part;
        text += XiString("\n");
    }
    PutClipboard(text.c_str());
    // An empty handle leaves no row current, and the editor then pastes into the root itself.
    edit->SetCurrentNode(XiHierNodeHandle(), true);
    XiCommandEvent paste = Command(kXiHierCmdPaste);
    edit->OnCommand(XiHandle<XiControlImp>(edit), paste);
    // The new Field goes after the existing children here, whereas a paste on the expanded root
    // row puts it before them.
    EXPECT_EQ(Children(root), "Title=\"t\" Field=a Field=b");
    // The pasted composite's first row with a field became current.
    ASSERT_TRUE(edit->GetCurrentNode().IsSet());
    XiResNode pasted;
    root->GetChild(pasted, 2);
    // The current row is a child of the pasted Field's row, not that row itself.
    EXPECT_EQ(edit->GetCurrentNode()->GetParentPointer(), RowOf(*edit, pasted));

    // Text that does not parse shows the parse errors and inserts nothing.
    asked.clear();
    // The brace is never closed, so the text cannot be parsed as a whole. Again no row is current,
    // which is the state where a valid text would have been added.
    PutClipboard("Field {\n");
    edit->SetCurrentNode(XiHierNodeHandle(), true);
    edit->OnCommand(XiHandle<XiControlImp>(edit), paste);
    EXPECT_EQ(Children(root), "Title=\"t\" Field=a Field=b");
    EXPECT_FALSE(asked.empty());
}

} // namespace
} // namespace hiertest

namespace hiertest {
namespace {

TEST_F(HierCommandsTest, TheInsertWindowHoldsTheListAndAPickClosesIt) {
    XiResNode root = SampleTree();
    XiHierEditImp* edit = OpenEditor(root);
    ASSERT_NE(edit, nullptr);
    XiResNode f;
    root->FindChild(f, kField);
    XiHandle<XiControlImp> popup;
    edit->OpenPopup(popup, XiHierNodeHandle(RowOf(*edit, f)), XiPoint{10, 10}, false);
    ASSERT_TRUE(popup.IsSet());
    // The cast below is unchecked, so the control's type is confirmed first.
    ASSERT_TRUE(popup->IsKindOf(XiHierInsertImp::StaticTypeId()));
    EXPECT_EQ(popup->GetId(), kXiHierInsertControlId);
    auto* list = static_cast<XiHierInsertImp*>(popup.Get());
    plat::PumpUntilIdle();
    // Holding the window in a handle of its own lets the test ask whether it is closed after the
    // pick has closed it. popup likewise keeps the list alive for the plain pointer.
    XiWindowHandle insertWindow = list->GetTreeWindow();
    ASSERT_TRUE(insertWindow.IsSet());
    EXPECT_FALSE(insertWindow->IsClosed());
    // Type-ahead to Frame (present, not repeatable: greyed) inserts nothing.
    XiKeyEvent key;
    for (int32_t letter : {'F', 'r'}) {
        key.key = letter;
        key.shift = letter == 'F';
        (void)list->OnChar(popup, key);
    }
    // Starts from a blank event so that nothing from the typed letters stays set.
    key = XiKeyEvent{};
    key.key = 13;
    EXPECT_FALSE(list->OnChar(popup, key));
    EXPECT_FALSE(insertWindow->IsClosed());
    // Field repeats: Enter on it inserts one more after the row and closes.
    key.key = 8;
    (void)list->OnChar(popup, key);
    // The backspace has cut the search from "Fr" to "F", which moves the current entry from Frame
    // back to Field, so this Enter has something it may insert.
    key.key = 13;
    EXPECT_FALSE(list->OnChar(popup, key));
    EXPECT_TRUE(insertWindow->IsClosed());
    // The new Field has no label yet and stands right behind "Amount", the row the list was opened
    // for, not at the end after Frame.
    EXPECT_EQ(Children(root), "Title=\"Main\" Field=Amount Field Frame");
}

} // namespace
} // namespace hiertest
