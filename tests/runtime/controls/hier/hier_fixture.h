#pragma once

// The hierarchical editor over a small schema of a window definition: a
// tree built in the test, an edit control in a runtime window over the
// offscreen main frame, the rows written out as indented text, and the
// notes and beeps the editor gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/keyword.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "runtime/controls/hier/edit_node.h"
#include "runtime/controls/hier/hier_edit.h"
#include "runtime/controls/hier/hier_insert.h"
#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xin/dialogs.h"

namespace hiertest {

using namespace shown;

// Ids of the schema.
enum : XiResKeywordId {
    kWindow = 100,
    kTitle = 101,
    kVisible = 102,
    kAlign = 103,
    kName = 104,
    kCount = 105,
    kRatio = 106,
    kCode = 107,
    kNote = 108,
    kField = 110,
    kLabel = 111,
    kWidth = 112,
    kFormat = 113,
    kFrame = 120,
    kColor = 121,
    kOutlineHidden = 1849,
};

// The type code the tests register the edit controls under.
inline constexpr XiResKeywordId kHierEditType = 9901;
inline constexpr XiResKeywordId kHierOutlineType = 9902;
inline constexpr int32_t kEditId = 5;

// What the user saw: the notes, their order kept.
struct Seen {
    static inline std::vector<std::string> notes;
};

// The application with a save that the tests can see.
class SavingApplication : public XiCvApplication {
public:
    [[nodiscard]] bool SaveTree(const XiString& title) override {
        saved.push_back(title.c_str());
        return true;
    }
    void GetTreeTitle(XiString& out, const XiResNode& root) override {
        (void)root;
        out = XiString(title.c_str());
    }
    std::vector<std::string> saved;
    std::string title;
};

class HierTest : public ShownControlsTest {
protected:
    static void SetUpTestSuite() {
        ShownControlsTest::SetUpTestSuite();
        RegisterHierEdit(kHierEditType);
        RegisterHierEditOutline(kHierOutlineType);
    }
    void SetUp() override {
        ShownControlsTest::SetUp();
        // The application whose save and title hooks the tests see.
        delete application;
        saving = new SavingApplication;
        application = saving;
        application->SetErrorHandler(errors);
        application->Projects().SetMainProject(project);
        MakeSchema();
    }
    void TearDown() override {
        if (window.IsSet())
            (void)window->Close(true);
        window.Reset();
        if (application)
            application->EditInPlace().SetHierEditNode(XiResNode());
        ShownControlsTest::TearDown();
    }

    static XiHandle<XiResPropertyImp> Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
        return XiMake<XiResPropertyImp>(XiString(name), id, kind);
    }
    void MakeSchema() {
        schema = XiMake<XiResCompositePropertyImp>(XiString("Window"), kWindow);
        schema->AddProperty(Simple("Title", kTitle, kXiKindString), 0);
        schema->AddProperty(Simple("Visible", kVisible, kXiKindBoolean), 0);
        auto align = XiMake<XiResKeywordPropertyImp>(XiString("Align"), kAlign);
        align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Left"), 1));
        align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Right"), 2));
        schema->AddProperty(align, 0);
        schema->AddProperty(Simple("Name", kName, kXiKindName), 0);
        schema->AddProperty(Simple("Count", kCount, kXiKindInteger), 0);
        schema->AddProperty(Simple("Ratio", kRatio, kXiKindDouble), 0);
        schema->AddProperty(Simple("Code", kCode, kXiKindExpression), 0);
        schema->AddProperty(Simple("Note", kNote, kXiKindNone), 0);
        field = XiMake<XiResCompositePropertyImp>(XiString("Field"), kField);
        auto label = Simple("Label", kLabel, kXiKindString);
        label->SetDisplayValue(true);
        field->AddProperty(label, 0);
        auto width = Simple("width", kWidth, kXiKindInteger);
        width->SetRequired(true);
        field->AddProperty(width, 0);
        field->SetText32(XiString("FieldTopic"));
        field->SetRepeatable(true);
        field->SetRequired(true);
        field->AddProperty(XiMake<XiResCompositePropertyImp>(XiString("Format"), kFormat), 0);
        schema->AddProperty(field, 0);
        auto frame = XiMake<XiResCompositePropertyImp>(XiString("Frame"), kFrame);
        frame->AddProperty(Simple("Color", kColor, kXiKindInteger), 0);
        schema->AddProperty(frame, 0);
        schema->AddProperty(XiMake<XiResCompositePropertyImp>(XiString("Outline"), kOutlineHidden), 0);
    }

    // A node of the property under the parent, added in sequence order.
    static XiResNode Add(const XiResNode& parent, XiResKeywordId id, const XiValue& value = XiValue()) {
        XiResProperty property;
        int32_t order = 0;
        parent->GetProperty()->FindPropertyById(property, id, &order);
        EXPECT_TRUE(property.IsSet()) << id;
        auto node = XiMake<XiResNodeImp>(property, order, false);
        if (value.IsSet()) {
            EXPECT_TRUE(node->SetValue(value));
        }
        EXPECT_TRUE(parent->AddChild(node, kXiLinkParent));
        return node;
    }
    // A field with the label under the parent.
    static XiResNode AddField(const XiResNode& parent, const char* label) {
        XiResNode field = Add(parent, kField);
        Add(field, kLabel, XiValue(label));
        return field;
    }
    XiResNode Root() { return XiMake<XiResNodeImp>(XiResProperty(schema), 0, true); }
    // A window definition with a title, a field with a label and a frame.
    XiResNode SampleTree() {
        XiResNode root = Root();
        Add(root, kTitle, XiValue("Main"));
        XiResNode f = Add(root, kField);
        Add(f, kLabel, XiValue("Amount"));
        Add(f, kWidth, XiValue(40));
        XiResNode frame = Add(root, kFrame);
        Add(frame, kColor, XiValue(7));
        return root;
    }

    // Opens a window holding an edit control of the mode over the node.
    XiHierEditImp* OpenEditor(const XiResNode& node, int32_t mode = kXiHierModeFull,
                              std::vector<std::pair<const char*, XiValue>> variables = {},
                              std::vector<Prop> more = {}) {
        application->EditInPlace().SetHierEditNode(node);
        std::vector<Prop> properties{Int(1513, 0), Int(1514, 0), Int(1515, 30), Int(1516, 80)};
        properties.insert(properties.end(), more.begin(), more.end());
        window =
            Open({Control(mode == kXiHierModeFull ? kHierEditType : kHierOutlineType, kEditId, properties)},
                 variables);
        auto* edit = Find<XiHierEditImp>(window, kEditId);
        if (edit && !edit->GetRootRow())
            edit->Refresh();
        return edit;
    }

    // The rows as text: two blanks of indent a level, the element texts
    // joined by blanks (a field's text in brackets), "+" on collapsed
    // composite rows.
    static std::string Rows(const XiHierNodeImp& row, int depth = 0) {
        std::string out;
        for (int32_t i = 0; i < row.GetChildCount(); ++i) {
            const XiHierNodeImp& child = *row.ChildAt(i);
            std::string line(static_cast<size_t>(depth) * 2, ' ');
            bool first = true;
            for (int32_t e = 0; e < child.GetElementCount(); ++e) {
                const XiNodeElementImp* element = child.ElementAt(e);
                std::string text;
                if (element->IsKindOf(XiNodeFieldElementImp::StaticTypeId()))
                    text = std::string("[") +
                           static_cast<const XiNodeFieldElementImp*>(element)->GetDisplayText().c_str() + "]";
                else if (element->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
                    text = static_cast<const XiNodeTextElementImp*>(element)->GetText().c_str();
                if (text.empty())
                    continue;
                line += (first ? "" : " ") + text;
                first = false;
            }
            if (!child.IsExpanded())
                line += " +";
            out += line + "\n" + (child.IsExpanded() ? Rows(child, depth + 1) : "");
        }
        return out;
    }
    // The row showing the node, anywhere below the root row.
    static XiEditNodeImp* RowOf(XiHierEditImp& edit, const XiResNode& node) {
        XiHandle<XiEditNodeImp> row = edit.GetRootRow()->FindDescendantNode(node.Get());
        return row.Get();
    }

    XiHandle<XiResCompositePropertyImp> schema;
    XiHandle<XiResCompositePropertyImp> field;
    XiHandle<XiCvWindowImp> window;
    SavingApplication* saving = nullptr; // the fixture's application
};

} // namespace hiertest
